#include "vcl/SysUtils.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct FloatToStrCase {
    long double value;
    const char* expected;
};

class FloatToStrTest : public testing::TestWithParam<FloatToStrCase> {};

TEST_P(FloatToStrTest, WritesTheClassicGeneralFormat)
{
    EXPECT_EQ(vcl::FloatToStr(GetParam().value), GetParam().expected);
}

constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, FloatToStrTest,
    testing::Values(
        // The angles the program shows, as its 32-bit float widens them.
        FloatToStrCase{0.0f, "0"}, FloatToStrCase{10.0f, "10"}, FloatToStrCase{-10.0f, "-10"},
        FloatToStrCase{90.0f, "90"}, FloatToStrCase{360.0f, "360"}, FloatToStrCase{370.0f, "370"},
        FloatToStrCase{100000.0f, "100000"}, FloatToStrCase{-100000.0f, "-100000"},
        // Fractions: no trailing zeros, 15 significant digits, rounded.
        FloatToStrCase{0.5, "0.5"}, FloatToStrCase{1.25, "1.25"},
        FloatToStrCase{1.0 / 3.0, "0.333333333333333"}, FloatToStrCase{2.0 / 3.0, "0.666666666666667"},
        FloatToStrCase{0.9999999999999999, "1"}, FloatToStrCase{-0.9999999999999999, "-1"},
        // An exact half at the 16th digit goes away from zero, not to even.
        FloatToStrCase{1000000000000005.0L, "1.00000000000001E15"},
        // Where the fixed form gives way to the exponent form.
        FloatToStrCase{999999999999999.0, "999999999999999"}, FloatToStrCase{1e15, "1E15"},
        FloatToStrCase{123456789012345678.0L, "1.23456789012346E17"},
        FloatToStrCase{0.0001, "0.0001"}, FloatToStrCase{1e-5, "1E-5"}, FloatToStrCase{1.5e-7, "1.5E-7"},
        FloatToStrCase{-1.5e-7, "-1.5E-7"},
        // The extremes of the long double range still format.
        FloatToStrCase{std::numeric_limits<long double>::denorm_min(), "3.64519953188247E-4951"},
        FloatToStrCase{std::numeric_limits<long double>::max(), "1.18973149535723E4932"},
        FloatToStrCase{std::numeric_limits<long double>::quiet_NaN(), "NAN"},
        FloatToStrCase{kInfinity, "INF"}, FloatToStrCase{-kInfinity, "-INF"}),
    // Named by the text expected, a minus sign spelt out: "1_5E_minus_7".
    [](const testing::TestParamInfo<FloatToStrCase>& info) {
        std::string text = info.param.expected;
        for (std::size_t minus; (minus = text.find('-')) != std::string::npos;)
            text.replace(minus, 1, " minus ");
        return test_support::CaseName(text);
    });

/// A Russian locale, whose decimal separator is a comma, compiled by
/// localedef into a private folder (no root needed, nothing installed) and
/// made visible to setlocale through LOCPATH. The program's classrooms run
/// under such locales; the classic conversion writes a point all the same.
class CommaLocale {
public:
    CommaLocale()
    {
        char pattern[] = "/tmp/kestavin-locale-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder_ = pattern;
        const std::string output = folder_ + "/" + kName;
        // -c: the locale sources warn about trifles that would stop it otherwise.
        const char* argv[] = {"localedef", "-c", "-i", "ru_RU", "-f", "UTF-8", output.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            return;
        int status = 0;
        waitpid(pid, &status, 0);
        // localedef exits 1 for warnings it was told to ignore; the files are written then too.
        made_ = WIFEXITED(status) && WEXITSTATUS(status) <= 1 && std::filesystem::exists(output + "/LC_NUMERIC");
    }
    ~CommaLocale()
    {
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool made() const { return made_; }
    const std::string& folder() const { return folder_; }
    static constexpr const char* kName = "ru_RU.UTF-8";

private:
    std::string folder_;
    bool made_ = false;
};

TEST(FloatToStrLocaleTest, KeepsThePointUnderACommaLocale)
{
    const CommaLocale locale;
    ASSERT_TRUE(locale.made()) << "localedef could not build " << CommaLocale::kName
                               << " (the locales package holds its sources: scripts/install-deps test)";
    const char* previousPath = std::getenv("LOCPATH");
    const std::string savedPath = previousPath ? previousPath : "";
    setenv("LOCPATH", locale.folder().c_str(), 1);
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const bool switched = std::setlocale(LC_NUMERIC, CommaLocale::kName) != nullptr;
    const std::string separator = switched ? std::localeconv()->decimal_point : "";
    const std::string text = vcl::FloatToStr(1.25);
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (previousPath)
        setenv("LOCPATH", savedPath.c_str(), 1);
    else
        unsetenv("LOCPATH");

    ASSERT_TRUE(switched) << "setlocale refused " << CommaLocale::kName << " from " << locale.folder();
    ASSERT_EQ(separator, ",") << "the locale should write a decimal comma";
    EXPECT_EQ(text, "1.25");
}

} // namespace
