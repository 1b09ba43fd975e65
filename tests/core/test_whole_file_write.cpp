/*
 * Checks that saving a file either replaces it completely or leaves the old content in place and
 * reports the cause. FailingOps makes itself the current FileOps while it lives, so the storage
 * code runs its real steps until the chosen one fails; its destructor puts the previous operations
 * back. The tests then look at the error text and at what remains in a temporary documents folder.
 * The others cover the clearing of leftover temporary files and the refusal of paths that are not
 * regular files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <functional>

#include "core/files/config_file.h"
#include "core/files/file_ops.h"
#include "core/files/json_store.h"
#include "core/files/settings_file.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "core/util/status_notices.h"
#include "documents_dir.h"
#include "support/test_name.h"

namespace orvex {
namespace {

// File operations that fail at one step, as a full disk or a broken rename does.
class FailingOps : public FileOps {
public:
    enum class Step { Write, ShortThenWrite, Fsync, Close, Rename };
    explicit FailingOps(Step step, int error) : step_(step), error_(error) {
        // install() hands back the operations in force before, which the destructor reinstates.
        // Nested instances must therefore end in the reverse order of their creation.
        previous_ = FileOps::install(this);
    }
    ~FailingOps() override { FileOps::install(previous_); }

    ssize_t write(int fd, const void* data, size_t size) override {
        if (step_ == Step::Write) return fail();
        if (step_ == Step::ShortThenWrite) {
            // Part of the bytes reach the disk, then it is full.
            if (wrote_) return fail();
            // Set once and not reset: the partial write is granted once per object, not once per
            // file.
            wrote_ = true;
            return FileOps::write(fd, data, std::min<size_t>(size, 4096));
        }
        return FileOps::write(fd, data, size);
    }
    int fsync(int fd) override { return step_ == Step::Fsync ? fail() : FileOps::fsync(fd); }
    int close(int fd) override {
        // The descriptor is really closed before the failure is reported, so a simulated failure
        // leaks none. fail() comes last so that errno holds the simulated cause.
        const int closed = FileOps::close(fd);
        return step_ == Step::Close ? fail() : closed;
    }
    int rename(const char* from, const char* to) override {
        // Recorded before the step is checked, so the temporary's name is known even when the
        // rename is refused.
        renamedFrom = QFile::decodeName(from);
        return step_ == Step::Rename ? fail() : FileOps::rename(from, to);
    }

    QString renamedFrom;

private:
    int fail() {
        // Same contract as the system calls: -1, with the cause in errno.
        errno = error_;
        return -1;
    }
    Step step_;
    int error_;
    bool wrote_ = false;
    FileOps* previous_ = nullptr;
};

struct FailureCase {
    const char* name;
    FailingOps::Step step;
    int error;
};

class WholeFileWriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WholeFileWriteFailure, LeavesTheOldFileRemovesTheTemporaryAndSaysWhy) {
    test::DocumentsDir dir;
    const QString path = dir.path("instrumentSettings.json");
    const QByteArray old = "{\"old\": true}";
    ASSERT_TRUE(jsonStore::writeFileWhole(path, old));

    // The lambda limits the life of ops to the write itself, so the previous operations are back
    // when the folder is inspected. The 10000 bytes exceed the 4096 that ShortThenWrite lets
    // through, so at least 5904 are left for a call that fails.
    const jsonStore::WriteResult written = [&] {
        FailingOps ops(GetParam().step, GetParam().error);
        return jsonStore::writeFileWhole(path, QByteArray(10000, 'x'));
    }();
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.error, QString::fromLocal8Bit(std::strerror(GetParam().error)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    // Hidden files are listed too because the temporary's name starts with a dot; without that
    // flag a leftover would go unseen.
    EXPECT_EQ(QDir(dir.documents.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"instrumentSettings.json"});
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WholeFileWriteFailure,
    ::testing::Values(FailureCase{"full disk at once", FailingOps::Step::Write, ENOSPC},
                      FailureCase{"full disk after 4096 bytes", FailingOps::Step::ShortThenWrite,
                                  ENOSPC},
                      FailureCase{"file too large", FailingOps::Step::Write, EFBIG},
                      FailureCase{"fsync fails", FailingOps::Step::Fsync, EIO},
                      FailureCase{"close fails", FailingOps::Step::Close, EDQUOT},
                      FailureCase{"rename fails", FailingOps::Step::Rename, EACCES}),
    [](const auto& info) { return test::testName(info.param.name); });

TEST(WholeFileWrite, AFullDiskIsReportedByEverySaveAndShownInTheStatusLine) {
    test::DocumentsDir dir;
    InstrumentMaster master;
    // Longer than the 4096 bytes that still fit.
    master.active[0]->Description = QString(5000, 'd');
    // Stored with working operations first, so that a whole settings file exists for the failed
    // save to leave alone.
    ASSERT_TRUE(master.storeSettings());
    // One object serves the three saves below. The settings use up the partial write, so the user
    // settings and the table fail at their first write, however short they are.
    FailingOps ops(FailingOps::Step::ShortThenWrite, ENOSPC);
    // Settings stored unchanged are not written again; these have changed.
    master.active[0]->Description = QString(5001, 'd');
    EXPECT_FALSE(master.storeSettings());
    EXPECT_EQ(StatusNotices::showing(0), "Could not save settings: No space left on device");
    EXPECT_FALSE(storeUserSettings(UserSettings{}));
    QString error;
    EXPECT_FALSE(configFile::saveTable(Instrument().getSettings(), "a.orvexq7",
                                       dir.documents.path(), &error));
    EXPECT_EQ(error, "No space left on device");
    // The settings file written before is still whole.
    EXPECT_TRUE(jsonStore::loadTable(dir.path("instrumentSettings.json")));
}

TEST(WholeFileWrite, TheTemporaryFileIsHiddenAndNoReaderTakesIt) {
    test::DocumentsDir dir;
    // Declared in the test's own scope because renamedFrom is read from it after the save.
    FailingOps ops(FailingOps::Step::Rename, EIO);
    ASSERT_FALSE(
        configFile::saveTable(Instrument().getSettings(), "p.orvexq7", dir.documents.path()));
    const QString name = QFileInfo(ops.renamedFrom).fileName();
    EXPECT_TRUE(name.startsWith(".")) << name.toStdString();
    EXPECT_TRUE(name.endsWith(jsonStore::kTemporarySuffix)) << name.toStdString();
    EXPECT_FALSE(configFile::hasConfigurationName(name)) << name.toStdString();
}

TEST(WholeFileWrite, OnlyOurStaleTemporaryFilesAreRemoved) {
    test::DocumentsDir dir;
    const auto make = [&](const QString& name, qint64 ageSeconds) {
        QFile file(dir.path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();  // a later flush would make the file new again
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
    };
    const qint64 twoDays = 2 * 24 * 3600;
    make(".oq7-1234.oq7tmp", twoDays);    // ours, stale
    make(".oq7-5678.oq7tmp", 60);         // ours, perhaps still being written
    make(".other-1234.oq7tmp", twoDays);  // not ours
    make("keep.orvexq7", twoDays);
    // Name and age must both match: of the four files only the first, 172800 seconds old and with
    // our prefix, is counted and removed.
    EXPECT_EQ(jsonStore::removeStaleTemporaries(dir.documents.path()), 1);
    EXPECT_EQ(QDir(dir.documents.path())
                  .entryList(QDir::Files | QDir::Hidden, QDir::Name)
                  .join(" ")
                  .toStdString(),
              ".oq7-5678.oq7tmp .other-1234.oq7tmp keep.orvexq7");
}

struct SpecialPathCase {
    const char* name;
    // An empty path means the special file could not be made, and the test stops there.
    std::function<QString(const QString& folder)> make;  // returns the path
};

class SpecialPath : public ::testing::TestWithParam<SpecialPathCase> {};

TEST_P(SpecialPath, IsNeitherReadNorReplacedAndSaysWhy) {
    test::DocumentsDir dir;
    const QString path = GetParam().make(dir.documents.path());
    ASSERT_FALSE(path.isEmpty());
    struct stat before;
    // lstat describes a link itself, not its target, so a link swapped for a regular file would
    // show as a changed type.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);

    QString error;
    // A pipe with no writer would block a plain open for ever.
    EXPECT_FALSE(jsonStore::readFile(path, jsonStore::kMaxFileBytes, &error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_EQ(jsonStore::writeFileWhole(path, "{}").error, "not a regular file");

    struct stat after;
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
    // Type, inode and device number together show that the path still names the same object; a new
    // file renamed over it would bring another inode.
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialPath,
    ::testing::Values(
        SpecialPathCase{"named pipe",
                        [](const QString& folder) {
                            const QString path = folder + "/pipe.orvexq7";
                            return ::mkfifo(QFile::encodeName(path), 0600) == 0 ? path : QString();
                        }},
        SpecialPathCase{"character device", [](const QString&) { return QString("/dev/full"); }},
        SpecialPathCase{"folder",
                        [](const QString& folder) {
                            QDir(folder).mkdir("sub.orvexq7");
                            return folder + "/sub.orvexq7";
                        }},
        SpecialPathCase{"symbolic link",
                        [](const QString& folder) {
                            // The target is an ordinary file with content, so the refusal can only
                            // be due to the link.
                            QFile target(folder + "/target.orvexq7");
                            target.open(QIODevice::WriteOnly);
                            target.write("{}");
                            target.close();
                            const QString link = folder + "/link.orvexq7";
                            return QFile::link(target.fileName(), link) ? link : QString();
                        }}),
    [](const auto& info) { return test::testName(info.param.name); });

}  // namespace
}  // namespace orvex
