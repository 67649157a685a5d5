// Files a later launch of the program handed to this window: the window comes to the front and adds them,
// at once, a run going on included, which they join.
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

    // Files handed over and not added yet (none once Hand returns).
    const QStringList& Waiting() const { return m_waiting; }

  private:
    void AddWaiting();

    CQuillonDlg& m_page;
    CMainFrameDlg& m_frame;
    QStringList m_waiting;
};
