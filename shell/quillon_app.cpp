#include "shell/quillon_app.h"

#include "platform/program_files.h"
#include "shell/main_frame_dlg.h"
#include "shell/skin_engine.h"

#include <QApplication>

void CQuillonApp::StartSkin(SkinEngine& skin) {
    // The skin file is looked up beside the program rather than by moving the working folder there: the
    // files named on the command line and in the dialogs stay relative to where the user started us.
    skin.Start(0);
    skin.Activate(1);
    skin.LoadSkin(ProgramFile(kSkinFileName));
    skin.ApplySkin();
}

int CQuillonApp::Run(QApplication& app, const PageFactory& make_page) {
    SkinEngine skin;
    StartSkin(skin);

    int result = 0;
    {
        CMainFrameDlg frame;
        frame.SetPage(make_page(frame, skin), skin);
        frame.show();
        result = app.exec();
    } // the frame, and the page with it, go before the skin shuts down
    skin.Shutdown();
    return result;
}
