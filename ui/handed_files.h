// Files a later launch of the program handed to this window: the window comes to the front and adds them,
// at once, or when the run going on ends (the list takes no files during a run), so none is lost.
#pragma once

#include <QObject>
#include <QStringList>

class CMainFrameDlg;
class CQuillonDlg;

class HandedFiles : public QObject {
    Q_OBJECT
  public:
    // A child of `page`; `frame` is the window brought to the front.
    HandedFiles(CQuillonDlg& page, CMainFrameDlg& frame);

    // `files` are absolute paths; `activation_token` lets the window come to the front (may be empty).
    void Hand(const QStringList& files, const QString& activation_token);

    // Files waiting for the run to end.
    const QStringList& Waiting() const { return m_waiting; }

  private:
    void AddWaiting();

    CQuillonDlg& m_page;
    CMainFrameDlg& m_frame;
    QStringList m_waiting;
};
