/*
 * Shows the output rules in a modal dialog and writes them back into `rules` only when it is
 * accepted. The combo's rows follow rule_order, so a row index maps to an ExistingFileRule in both
 * directions. OK does not close the dialog on its own: the pattern is first checked by
 * NamePatternProblem, and the problem stays in the label until none is found.
 */
#include "ui/settings/output_rules_dialog.h"

#include <QCheckBox>

#include <algorithm>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The row order of the existing-file combo. The three texts added to it must stay in this same
// order.
constexpr ExistingFileRule rule_order[] = {ExistingFileRule::number, ExistingFileRule::skip,
                                           ExistingFileRule::overwrite};

} // namespace

bool EditOutputRules(QWidget* parent, OutputRules& rules) {
    QDialog dialog(parent);
    dialog.setObjectName("output rules");
    dialog.setWindowTitle("Output files");
    auto* existing = new QComboBox(&dialog);
    existing->setObjectName("existing rule");
    existing->addItems({"Write beside it, numbered (_2, _3, ...)", "Skip the video", "Overwrite it"});
    // A rule not found in rule_order leaves the combo on its first row, numbered.
    for (int i = 0; i < 3; ++i)
        if (rule_order[i] == rules.existing) existing->setCurrentIndex(i);
    auto* pattern = new QLineEdit(QString::fromStdString(rules.name_pattern), &dialog);
    pattern->setObjectName("name pattern");
    pattern->setToolTip("{name}: the video's name, {profile}: the profile, {size}: the picture size");
    auto* tree = new QCheckBox("Keep the sub-folders of an added folder", &dialog);
    tree->setObjectName("keep folder tree");
    tree->setChecked(rules.keep_folder_tree);
    auto* problem = new QLabel(&dialog);
    problem->setObjectName("problem");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);

    auto* layout = new QFormLayout(&dialog);
    layout->addRow("When the file is already there:", existing);
    layout->addRow("Name:", pattern);
    layout->addRow(tree);
    layout->addRow(problem);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Takes the place of the plain accept. A non-empty problem keeps the dialog open and shows
    // why; an empty one clears the label and accepts.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const std::string text = pattern->text().toStdString();
        const std::string why = NamePatternProblem(text);
        problem->setText(QString::fromStdString(why));
        if (why.empty()) dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted) return false;
    // The max turns a current index of -1 into the first rule.
    rules.existing = rule_order[std::max(0, existing->currentIndex())];
    rules.name_pattern = pattern->text().toStdString();
    rules.keep_folder_tree = tree->isChecked();
    return true;
}
