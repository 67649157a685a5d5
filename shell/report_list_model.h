// The report list's model in owner-data form: it knows how many rows there are and the columns' headings and
// alignments, and nothing of the cells. A cell's text comes from the function it is given, which asks the
// list's owner each time.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <vector>

class ReportListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // `cell_text` answers the text of (row, column); it is called for every text the view asks for.
    ReportListModel(std::function<QString(int row, int column)> cell_text, QObject* parent);

    // `cell_tooltip` answers the tooltip of (row, column), empty for none.
    void SetCellToolTip(std::function<QString(int row, int column)> cell_tooltip) {
        m_cell_tooltip = std::move(cell_tooltip);
    }
    // Sets the number of rows; rows beyond the new count go, new rows follow the old ones.
    void SetRowCount(int count);
    // Inserts a column before `column` (at the end when it is out of range); returns its index.
    int InsertColumn(int column, const QString& heading, Qt::Alignment alignment);
    // Tells whoever follows the list (dataChanged) that the owner's cells of `column` from `first_row` to
    // `last_row` changed; rows outside the list are left out, and nothing is sent when none remains.
    void CellsChanged(int first_row, int last_row, int column);
    // The horizontal alignment of a column's header and cells; left for a column that does not exist.
    Qt::Alignment ColumnAlignment(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    struct Column {
        QString heading;
        Qt::Alignment alignment;
    };
    std::function<QString(int, int)> m_cell_text;
    std::function<QString(int, int)> m_cell_tooltip;
    std::vector<Column> m_columns;
    int m_rows = 0;
};
