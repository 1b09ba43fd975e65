// A FILE of "-": standard input read whole, bounded in size and in time.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ctl/ctl_input.h"

namespace orvex {
namespace {

// Owns both ends; reader() only lends its descriptor.
class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe(ends_), 0); }
    ~Pipe() {
        closeWriter();
        ::close(ends_[0]);
    }
    int reader() const { return ends_[0]; }
    // Nothing reads while a test writes, so the bytes have to fit into the pipe's buffer or this
    // would block.
    void write(const QByteArray& bytes) {
        EXPECT_EQ(::write(ends_[1], bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    void closeWriter() {
        if (ends_[1] >= 0) ::close(ends_[1]);
        // Marks the end as closed, so that the destructor does not close the same number again
        // after a test has done so.
        ends_[1] = -1;
    }

private:
    int ends_[2] = {-1, -1};
};

TEST(CtlInput, ReadsToTheEndOfTheStream) {
    Pipe pipe;
    pipe.write("Orvex Model Q7 Configuration File\n");
    pipe.write("{}\n");
    // The reader sees the end of the stream only once the writing end is closed.
    pipe.closeWriter();
    const StreamRead read = readToEnd(pipe.reader(), 1024, QDeadlineTimer::Forever);
    ASSERT_TRUE(read.bytes) << read.error.toStdString();
    EXPECT_EQ(*read.bytes, "Orvex Model Q7 Configuration File\n{}\n");
}

TEST(CtlInput, RefusesMoreThanItTakes) {
    Pipe pipe;
    pipe.write(QByteArray(100, 'x'));
    pipe.closeWriter();
    // 100 bytes against a limit of 99: one too many is enough.
    const StreamRead read = readToEnd(pipe.reader(), 99, QDeadlineTimer::Forever);
    EXPECT_FALSE(read.bytes);
    EXPECT_EQ(read.error, "larger than 99 bytes");
    EXPECT_FALSE(read.timedOut);
}

TEST(CtlInput, AWriterThatNeverFinishesRunsIntoTheDeadline) {
    Pipe pipe;
    pipe.write("Orvex Model Q7");  // and nothing more, the pipe left open
    // A deadline of 0 has already passed, so the test does not have to wait.
    const StreamRead read = readToEnd(pipe.reader(), 1024, QDeadlineTimer(0));
    EXPECT_FALSE(read.bytes);
    EXPECT_TRUE(read.timedOut);
}

}  // namespace
}  // namespace orvex
