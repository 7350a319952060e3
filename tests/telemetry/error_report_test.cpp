/*
 * Checks that errorReport reduces an exception and its context to a PlatformError with a domain, a
 * code and a description built from these, leaving out the exception's own text. Each row goes
 * through three tests: the expected fields, a second pass over the finished record, and the
 * privacy filter. Together they fix one description form, "context: domain code", on which
 * errorReport and scrubException must agree.
 */
#include "app_store_lookup_failed.h"
#include "case_name.h"
#include "error_report.h"
#include "privacy_filter.h"
#include "test_errors.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>

using namespace brindlecap;

namespace x {
// Gives type names with a namespace and template arguments, which the rows expect to be cut down
// to Boom.
template <class T>
struct Boom : std::exception {
};
} // namespace x

namespace {

struct ReportCase {
    const char *name;
    // Held through the base class, so errorReport sees only a std::exception reference and must
    // find the dynamic type itself.
    std::shared_ptr<std::exception> error;
    ErrorContext context;
    QString domain;
    qint64 code;
    QString description;
};

void PrintTo(const ReportCase &c, std::ostream *os)
{
    *os << c.name;
}

class ErrorReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(ErrorReportTest, ScrubsToDomainCodeAndFixedDescription)
{
    const auto &c = GetParam();
    const PlatformError record = errorReport(*c.error, c.context);
    EXPECT_EQ(record.domain(), c.domain);
    EXPECT_EQ(record.code(), c.code);
    EXPECT_EQ(record.description(), c.description);
    EXPECT_EQ(record.typeName(), QStringLiteral("NSError"));
}

// The update path reports a record that is already a record.
TEST_P(ErrorReportTest, RecordOfTheRecordIsEqual)
{
    const auto &c = GetParam();
    const PlatformError record = errorReport(*c.error, c.context);
    // A record keeps its domain and code, so "delete: D -1" is built again unchanged instead of
    // being nested in a new description.
    EXPECT_EQ(errorReport(record, c.context), record);
}

// What errorReport writes must be exactly what the privacy filter lets through.
TEST_P(ErrorReportTest, DescriptionSurvivesThePrivacyFilter)
{
    const auto &c = GetParam();
    const PlatformError record = errorReport(*c.error, c.context);
    const QVariantMap entry{{QStringLiteral("type"), record.domain()}, {QStringLiteral("value"), record.description()}};
    const QVariantMap scrubbed = scrubException({{QStringLiteral("$exception_list"), QVariantList{entry}}});
    // Comparing the whole map means the filter may neither drop nor alter either field.
    EXPECT_EQ(scrubbed.value(QStringLiteral("$exception_list")).toList().value(0).toMap(), entry);
}

// Returns the base pointer so that rows with different exception types fit the same field.
template <class T, class... Args>
std::shared_ptr<std::exception> make(Args &&...args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}

using test::MobileDeviceError;
using test::ProcessRunner;

// AppStoreLookupFailed and PlatformError supply their own code, even a negative one; the other
// types get 1, whatever number they hold. The domain loses its enclosing scope, so
// ProcessRunner::Failure becomes Failure. The "A%1B" row fails if the description is built by
// chained arg calls that fill a marker brought in by the domain.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorReportTest,
    testing::Values(
        ReportCase{"lookup failed", make<AppStoreLookupFailed>(3), ErrorContext::appStoreLookup,
                   "AppStoreLookupFailed", 3, "app_store_lookup: AppStoreLookupFailed 3"},
        ReportCase{"device error in delete", make<MobileDeviceError>(0xe8000098), ErrorContext::deleteApp,
                   "MobileDeviceError", 1, "delete: MobileDeviceError 1"},
        ReportCase{"platform error", make<PlatformError>("D", -1, "Bob's iPhone /Users/bob"), ErrorContext::deleteApp,
                   "D", -1, "delete: D -1"},
        ReportCase{"device error in read", make<MobileDeviceError>(0xe8000098), ErrorContext::deviceRead,
                   "MobileDeviceError", 1, "device_read: MobileDeviceError 1"},
        ReportCase{"tool failure", make<ProcessRunner::Failure>(), ErrorContext::deviceRead, "Failure", 1,
                   "device_read: Failure 1"},
        ReportCase{"negative count", make<AppStoreLookupFailed>(-2), ErrorContext::appStoreLookup,
                   "AppStoreLookupFailed", -2, "app_store_lookup: AppStoreLookupFailed -2"},
        ReportCase{"standard exception", make<std::runtime_error>("at /home/bob"), ErrorContext::update,
                   "runtime_error", 1, "update: runtime_error 1"},
        ReportCase{"template in a namespace", make<x::Boom<int>>(), ErrorContext::update, "Boom", 1,
                   "update: Boom 1"},
        ReportCase{"nested template arguments", make<x::Boom<std::pair<int, x::Boom<long>>>>(),
                   ErrorContext::deleteApp, "Boom", 1, "delete: Boom 1"},
        ReportCase{"placeholder in a domain", make<PlatformError>("A%1B", 2, "x"), ErrorContext::update, "A%1B", 2,
                   "update: A%1B 2"}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(PlatformError, EqualityComparesDomainCodeAndDescription)
{
    // Each unequal case changes a single field, so a comparison that skipped one would fail.
    const PlatformError base("D", 1, "d");
    EXPECT_EQ(base, PlatformError("D", 1, "d"));
    EXPECT_NE(base, PlatformError("E", 1, "d"));
    EXPECT_NE(base, PlatformError("D", 2, "d"));
    EXPECT_NE(base, PlatformError("D", 1, "e"));
    PlatformError copy;
    copy = base;
    EXPECT_EQ(copy, base);
}

} // namespace
