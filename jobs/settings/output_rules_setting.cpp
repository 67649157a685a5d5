/*
 * Reads and writes the three output rules in the program's settings file, opening one QSettings
 * per call so all three are read from it, or staged into it and saved together.
 */
#include "jobs/settings/output_rules_setting.h"

#include "jobs/settings/remembered_setting.h"

namespace {

constexpr RememberedSetting<std::string> existing_files{"Output/Existing Files"};
constexpr RememberedSetting<std::string> name_pattern{"Output/Name Pattern"};
constexpr RememberedSetting<bool> keep_folder_tree{"Output/Keep Folder Tree", true};

} // namespace

OutputRules RememberedOutputRules() {
    const QSettings settings = ProgramSettings();
    OutputRules rules;
    // When the stored word gives no rule, the rule a fresh OutputRules holds stays.
    if (const auto rule = ExistingFileRuleOf(existing_files.Read(settings))) rules.existing = *rule;
    const std::string pattern = name_pattern.Read(settings);
    // An empty pattern, or one NamePatternProblem reports a problem with, is ignored, so the
    // pattern a fresh OutputRules holds stays.
    if (!pattern.empty() && NamePatternProblem(pattern).empty()) rules.name_pattern = pattern;
    rules.keep_folder_tree = keep_folder_tree.Read(settings);
    return rules;
}

bool RememberOutputRules(const OutputRules& rules) {
    QSettings settings = ProgramSettings();
    existing_files.Put(settings, ExistingFileRuleWord(rules.existing));
    name_pattern.Put(settings, rules.name_pattern);
    keep_folder_tree.Put(settings, rules.keep_folder_tree);
    return SaveSettings(settings);
}
