#include "jobs/settings/output_rules_setting.h"

#include "jobs/settings/program_settings.h"

namespace {

constexpr const char* existing_key = "Output/Existing Files";
constexpr const char* pattern_key = "Output/Name Pattern";
constexpr const char* tree_key = "Output/Keep Folder Tree";

} // namespace

OutputRules RememberedOutputRules() {
    const QSettings settings = ProgramSettings();
    OutputRules rules;
    if (const auto rule = ExistingFileRuleOf(settings.value(existing_key).toString().toStdString()))
        rules.existing = *rule;
    const std::string pattern = settings.value(pattern_key).toString().toStdString();
    if (!pattern.empty() && NamePatternProblem(pattern).empty()) rules.name_pattern = pattern;
    rules.keep_folder_tree = settings.value(tree_key, true).toBool();
    return rules;
}

bool RememberOutputRules(const OutputRules& rules) {
    QSettings settings = ProgramSettings();
    settings.setValue(existing_key, QString::fromStdString(ExistingFileRuleWord(rules.existing)));
    settings.setValue(pattern_key, QString::fromStdString(rules.name_pattern));
    settings.setValue(tree_key, rules.keep_folder_tree);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
