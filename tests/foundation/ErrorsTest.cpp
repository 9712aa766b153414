#include "foundation/ErrorAlert.h"
#include "foundation/ScopedService.h"
#include "foundation/XLogThrowException.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
struct RecordingPresenter : ErrorAlertPresenter
{
    QList<UserError> shown;
    void showErrorAlert(const UserError& error) override { shown.append(error); }
};
} // namespace

TEST(ErrorAlert, GoesToThePresenterAsAUserError)
{
    auto presenter = std::make_shared<RecordingPresenter>();
    {
        ScopedService<ErrorAlertPresenter> guard(presenter);
        zqShowErrorAlert(QStringLiteral("The library could not be saved."));
    }

    ASSERT_EQ(presenter->shown.size(), 1);
    const DomainError error = presenter->shown.front().error();
    EXPECT_EQ(error.domain, QStringLiteral("com.borvane.error"));
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("The library could not be saved."));
}

TEST(ErrorAlert, WithoutPresenterTheMessageIsLogged)
{
    testsupport::LogCapture log;
    zqShowErrorAlert(QStringLiteral("disk full"));
    EXPECT_EQ(log.count(QStringLiteral("disk full"), MuraLog::Error), 1);
}

TEST(XLogThrowException, CarriesItsMessage)
{
    try {
        throw XLogThrowException::error(QStringLiteral("QYImportOperation: Library is nil"));
    } catch (const XLogThrowException& e) {
        EXPECT_EQ(e.kind(), XLogThrowException::Kind::error);
        EXPECT_EQ(e.message(), QStringLiteral("QYImportOperation: Library is nil"));
        EXPECT_STREQ(e.what(), "QYImportOperation: Library is nil");
    }
    testsupport::LogCapture log;
    EXPECT_THROW(throw XLogThrowException::logged(QStringLiteral("Error finding model in bundle")), XLogThrowException);
    EXPECT_EQ(log.count(QStringLiteral("Error finding model in bundle"), MuraLog::Error), 1);
}
