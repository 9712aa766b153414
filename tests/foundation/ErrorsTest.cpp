/*
 * Checks how failures travel: a platform exception turned into a DomainError, a message shown
 * through a registered presenter or else logged, and an exception that carries its own text. The
 * alert tests depend on which presenter is registered while they run, so that registration is
 * limited to a block.
 */
#include "foundation/ErrorAlert.h"
#include "foundation/ScopedService.h"
#include "foundation/XLogThrowException.h"
#include "foundation/ZqExceptionBridge.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ZqExceptionBridge, PlatformExceptionBecomesAnError)
{
    // The exception's name becomes the domain and its info map is handed on unchanged; the code is
    // 0, as the exception brings none.
    const QVariantMap info{{QStringLiteral("line"), 3}};
    DomainError error;
    const bool ok = ZqExceptionBridge::zqCatchException(
        [&] { throw PlatformException(QStringLiteral("JSException"), QStringLiteral("boom"), info); }, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.domain, QStringLiteral("JSException"));
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.userInfo, info);
    // Without a place for the error the outcome is still reported.
    EXPECT_FALSE(ZqExceptionBridge::zqCatchException([] { throw PlatformException(u"N"_qs, u"R"_qs); }, nullptr));
}

TEST(ZqExceptionBridge, NormalReturnLeavesTheErrorUntouched)
{
    // Filled with recognisable values beforehand, so that a success which cleared or overwrote the
    // error would show.
    DomainError error{QStringLiteral("before"), 7, {}};
    bool ran = false;
    EXPECT_TRUE(ZqExceptionBridge::zqCatchException([&] { ran = true; }, &error));
    EXPECT_TRUE(ran);
    EXPECT_EQ(error.domain, QStringLiteral("before"));
    EXPECT_EQ(error.code, 7);
}

TEST(ZqExceptionBridge, OtherExceptionsPassThrough)
{
    DomainError error;
    EXPECT_THROW((void)ZqExceptionBridge::zqCatchException([] { throw std::runtime_error("other"); }, &error),
                 std::runtime_error);
    // The error stays empty because a foreign exception is not translated, even partly, before it
    // leaves the call.
    EXPECT_TRUE(error.domain.isEmpty());
}

namespace {
// Keeps each error it is given instead of showing it, so a test can look at them afterwards.
struct RecordingPresenter : ErrorAlertPresenter
{
    QList<UserError> shown;
    void showErrorAlert(const UserError& error) override { shown.append(error); }
};
} // namespace

TEST(ErrorAlert, GoesToThePresenterAsAUserError)
{
    // The test holds its own shared pointer, so the recorded errors can still be read once the
    // guard's block has ended.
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
    // Relies on no presenter being registered at this point; one left over from another test would
    // take the message and the log would stay empty.
    testsupport::LogCapture log;
    zqShowErrorAlert(QStringLiteral("disk full"));
    EXPECT_EQ(log.count(QStringLiteral("disk full"), MuraLog::Error), 1);
}

TEST(XLogThrowException, CarriesItsMessage)
{
    try {
        // The factory only builds the exception; the throw is the caller's. The same holds for
        // logged() below, which is also expected to leave one error entry.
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
