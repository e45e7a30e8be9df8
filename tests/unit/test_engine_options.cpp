/*
 * Checks engine_options::ChromiumFlags, which builds the full Chromium switch line from the user's
 * own switch text. The user's switches come first, with outer blanks trimmed. The program's
 * process-model, feature and script-engine switches follow, but only where the user set none of
 * the same kind. Each row pairs a user string with the exact expected bytes, so spacing and order
 * are checked too.
 */
#include "browser/EngineOptions.h"

#include <gtest/gtest.h>

namespace {

struct FlagsCase {
    // gtest prints only the case name when it shows a parameter, rather than the struct's raw
    // contents.
    friend void PrintTo(const FlagsCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    QByteArray user;
    QByteArray expected;
};

class EngineFlags : public testing::TestWithParam<FlagsCase> {};

TEST_P(EngineFlags, UserSwitchesFirstThenTheProgramsUnlessTheUserChose)
{
    // Converting both sides to std::string makes a mismatch print both command lines as readable
    // text.
    EXPECT_EQ(engine_options::ChromiumFlags(GetParam().user).toStdString(), GetParam().expected.toStdString());
}

// A user --process-per-site or --single-process drops all three process switches. A user
// --site-per-process does the same. A user --js-flags drops only the program's --js-flags, whose
// two V8 switches are joined by a tab. A user --disable-features, even an empty one, gets
// SpareRendererForSitePerProcess appended to its list after a comma. A near name such as
// --process-per-site-x counts as no choice.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineFlags,
    testing::Values(FlagsCase{"none", "", "--site-per-process --process-per-site --disable-features=SpareRendererForSitePerProcess --js-flags=--wasm-lazy-compilation\t--wasm-num-compilation-tasks=1"},
                    FlagsCase{"user_switches_kept", " --disable-gpu  --lang=zh-CN ",
                              "--disable-gpu  --lang=zh-CN --site-per-process --process-per-site --disable-features=SpareRendererForSitePerProcess --js-flags=--wasm-lazy-compilation\t--wasm-num-compilation-tasks=1"},
                    FlagsCase{"already_per_site", "--process-per-site --disable-gpu",
                              "--process-per-site --disable-gpu --js-flags=--wasm-lazy-compilation\t--wasm-num-compilation-tasks=1"},
                    FlagsCase{"user_chose_site_per_process", "--site-per-process",
                              "--site-per-process --js-flags=--wasm-lazy-compilation\t--wasm-num-compilation-tasks=1"},
                    FlagsCase{"user_chose_single_process", "--disable-gpu --single-process",
                              "--disable-gpu --single-process --js-flags=--wasm-lazy-compilation\t--wasm-num-compilation-tasks=1"},
                    FlagsCase{"user_script_engine_switches", "--js-flags=--max-old-space-size=512",
                              "--js-flags=--max-old-space-size=512 --site-per-process --process-per-site --disable-features=SpareRendererForSitePerProcess"},
                    FlagsCase{"both_chosen", "--js-flags=--jitless --single-process", "--js-flags=--jitless --single-process"},
                    FlagsCase{"user_disabled_features_kept", "--disable-features=Translate --lang=zh-CN",
                              "--disable-features=Translate,SpareRendererForSitePerProcess --lang=zh-CN --site-per-process "
                              "--process-per-site --js-flags=--wasm-lazy-compilation\t--wasm-num-compilation-tasks=1"},
                    FlagsCase{"user_disabled_features_empty", "--disable-features=",
                              "--disable-features=SpareRendererForSitePerProcess --site-per-process --process-per-site "
                              "--js-flags=--wasm-lazy-compilation\t--wasm-num-compilation-tasks=1"},
                    FlagsCase{"similar_name_is_no_choice", "--process-per-site-x",
                              "--process-per-site-x --site-per-process --process-per-site --disable-features=SpareRendererForSitePerProcess --js-flags=--wasm-lazy-compilation\t--wasm-num-compilation-tasks=1"}),
    [](const testing::TestParamInfo<FlagsCase>& info) { return std::string(info.param.name); });

} // namespace
