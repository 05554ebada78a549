#pragma once
// The framework's application object. A process has one; programs specialise
// it by subclassing. Other parts of the system reach it through TavoApp().

#include <QApplication>

class PApplication : public QApplication
{
    Q_OBJECT

public:
    PApplication(int &argc, char **argv);
    ~PApplication() override;

signals:
    void retranslate();
    void retranslated();
    void settingsChanged();
    void commandLineInitialized();
    void guiInitialized();
    void scriptingInitialized();
    void applicationInitialized();
    void applicationTerminated();
    void scriptingTerminated();
};

// The running application object; null (and an error logged) when there is
// none or it is no PApplication, as in the browser viewer.
PApplication *TavoApp();
