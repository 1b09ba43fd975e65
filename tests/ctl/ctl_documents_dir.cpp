// Every orvexq7ctl the tests start appends to the operator log in its documents directory:
// point that at a temporary folder for the whole run, never at the user's.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

namespace {

class CtlDocumentsDir : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        qputenv("ORVEXQ7_DOCUMENTS_DIR", dir_->path().toUtf8());
    }
    void TearDown() override {
        qunsetenv("ORVEXQ7_DOCUMENTS_DIR");
        dir_.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

[[maybe_unused]] const auto* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new CtlDocumentsDir);

}  // namespace
