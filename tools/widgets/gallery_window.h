// The widget gallery's window: the window's own widgets on the page background, one titled section each, in a
// grid, with a line below it that shows the last event a widget reported. A new widget gets a Build...Section
// function and one AddSection call in the constructor (the grid's row 1, column 1 and the rows below the
// preview picture are free).
#pragma once

#include "tools/widgets/sample_tasks.h"

#include <QImage>
#include <QWidget>

class CFadingBitmap;
class CRangeSlider;
class CReportListCtrl;
class QGridLayout;
class QLabel;

class GalleryWindow : public QWidget {
    Q_OBJECT

  public:
    // `step_delay_ms` is the idle picture's fade step delay.
    explicit GalleryWindow(int step_delay_ms, QWidget* parent = nullptr);

    CReportListCtrl* TaskList() const { return m_task_list; }
    CFadingBitmap* IdlePicture() const { return m_idle_picture; }
    CRangeSlider* Slider() const { return m_slider; }
    // Starts moving the converting row on twice a second, so its cell redraws can be watched.
    void AnimateProgress();
    // Gives the task list the keyboard focus and selects `row`, as a click would.
    void FocusTaskList(int row);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Puts `content` under a bold `title` into the grid's cell (row, column), spanning `column_span` columns.
    void AddSection(int row, int column, int column_span, const QString& title, QWidget* content);
    QWidget* BuildTaskListSection();
    QWidget* BuildIdlePictureSection(int step_delay_ms);
    QWidget* BuildSliderSection();
    QWidget* BuildButtonSection();
    QWidget* BuildEventLine();
    void ShowEvent(const QString& text);

    SampleTasks m_tasks;
    QGridLayout* m_grid;
    CReportListCtrl* m_task_list = nullptr;
    CFadingBitmap* m_idle_picture = nullptr;
    CRangeSlider* m_slider = nullptr;
    QLabel* m_event_line = nullptr;
    QImage m_background; // the page background at the current size and pixel density
};
