/*
 * Wraps QComboBox so that the profile and setting code addresses items by index while separator
 * rows sit between them in the list. m_separator_rows holds the separators' row numbers in
 * ascending order. RowOf and IndexOf translate between item indexes and list rows on every read
 * and write of the selection. ShowText puts a value that no item holds into the placeholder, and
 * painting, the tooltip and the popup's width all work from the shown text.
 */
#include "ui/settings/combo_choice_box.h"

#include <QAbstractItemView>
#include <QFont>
#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

ComboChoiceBox::ComboChoiceBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // The designed boxes' type size, a point below the page's: a size with its name ("480x272 (Zune HD)")
    // fits the box whole.
    QFont small = font();
    // A font set in pixels reports a point size of -1 and is left alone. Otherwise the size drops
    // one point, but never below 6.
    if (small.pointSizeF() > 0) small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1));
    setFont(small);
}

void ComboChoiceBox::Clear() {
    clear();
    m_separator_rows.clear();
}

void ComboChoiceBox::AddItem(const std::string& text) {
    addItem(QString::fromStdString(text));
}

void ComboChoiceBox::AddSeparator() {
    // The separator's row is the current count, which is the row just after the last item added.
    m_separator_rows.push_back(count());
    insertSeparator(count());
}

// Each separator at or before the running row moves it down one, which is why the rows must be
// ascending. With separators at rows 3 and 5, item 4 becomes row 5, then row 6.
int ComboChoiceBox::RowOf(int index) const {
    if (index < 0) return -1;
    int row = index;
    for (const int separator : m_separator_rows)
        if (separator <= row) ++row;
    return row < count() ? row : -1;
}

// With a separator at row 3, row 4 gives item 3, and row 3 itself gives -1.
int ComboChoiceBox::IndexOf(int row) const {
    if (row < 0) return -1;
    int index = row;
    for (const int separator : m_separator_rows) {
        if (separator == row) return -1;
        if (separator < row) --index;
    }
    return index;
}

int ComboChoiceBox::ItemCount() const {
    return count() - int(m_separator_rows.size());
}

std::string ComboChoiceBox::ItemText(int index) const {
    const int row = RowOf(index);
    return row >= 0 ? itemText(row).toStdString() : std::string();
}

int ComboChoiceBox::FindItem(const std::string& text) const {
    return IndexOf(findText(QString::fromStdString(text)));
}

int ComboChoiceBox::SelectedIndex() const {
    return IndexOf(currentIndex());
}

void ComboChoiceBox::SetSelectedIndex(int index) {
    setCurrentIndex(RowOf(index));
}

bool ComboChoiceBox::IsEnabled() const {
    return isEnabled();
}

void ComboChoiceBox::SetEnabled(bool enabled) {
    setEnabled(enabled);
}

void ComboChoiceBox::ShowText(const std::string& text) {
    setPlaceholderText(QString::fromStdString(text));
    // Qt paints the placeholder only when no item is current, hence index -1.
    setCurrentIndex(-1);
}

QString ComboChoiceBox::ShownText() const {
    return currentIndex() >= 0 ? currentText() : placeholderText();
}

namespace {

// Where the style draws the box's text.
QRect TextRect(const QComboBox& box, const QStyleOptionComboBox& option) {
    return box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
}

} // namespace

QString ComboChoiceBox::PaintedText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QString text = ShownText().simplified();
    // Leaves two pixels of margin. The max keeps a very narrow box from asking for a negative
    // width.
    return fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, TextRect(*this, option).width() - 2));
}

void ComboChoiceBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // A value ShowText gave is painted like an item's, not greyed like a hint: it is the value written.
    option.currentText = PaintedText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool ComboChoiceBox::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The whole text where the box shows less of it.
        const QString whole = ShownText().simplified();
        // Both texts are simplified, so they differ only when the painted one was elided.
        if (PaintedText() != whole) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), whole, this);
            return true;
        }
    }
    return QComboBox::event(event);
}

void ComboChoiceBox::showPopup() {
    int widest = width();
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)) + 32);
    view()->setMinimumWidth(widest);
    QComboBox::showPopup();
}

void FillProfileBox(ComboChoiceBox& box, const std::vector<std::string>& names, int shipped_count) {
    box.Clear();
    for (int i = 0; i < int(names.size()); ++i) {
        // One entry plus shipped_count shipped profiles come before the line. With shipped_count
        // 3, the separator goes before name 4, and there is no line when names has four entries or
        // fewer.
        if (i == shipped_count + 1) box.AddSeparator();
        box.AddItem(names[size_t(i)]);
    }
}
