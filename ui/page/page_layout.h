// The page at any size from its designed one up: the task list takes the extra room, the controls beside and
// below it keep their designed sizes and follow its right and bottom edges. The list's columns share the
// extra room (the names get it, so long file names show whole), and the widths the user drags them to are
// remembered from one start to the next.
#pragma once

#include <QObject>
#include <QRect>

#include <utility>
#include <vector>

class QWidget;
struct PageControls;

class PageLayout : public QObject {
    Q_OBJECT
  public:
    // Takes the places every control of `page` has now as the designed ones, and the remembered column
    // widths; a child of `page`.
    PageLayout(QWidget& page, const PageControls& controls);

    // Lays the controls out for the page's size: the designed places at the designed size.
    void PlaceControls();

  private:
    void SetUpColumnWidths();
    void FitColumns();

    QWidget& m_page;
    const PageControls& c;
    std::vector<std::pair<QWidget*, QRect>> m_designed_places; // every control at the designed size
    std::vector<int> m_column_widths; // the task list's columns before the list's extra room is shared out
    bool m_fitting_columns = false;   // the columns are sized here: not the user's choice
};
