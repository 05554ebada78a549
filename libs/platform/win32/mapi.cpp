#include "platform/win32/mapi.h"

#include <QLibrary>
#include <QMutex>

bool loadSimpleMapi(SimpleMapiEntryPoints *entries)
{
    static QBasicMutex mutex;
    static bool tried = false;
    static SimpleMapiEntryPoints loaded;
    {
        QMutexLocker locker(&mutex);
        if (!tried) {
            tried = true;
            QLibrary library(QStringLiteral("MAPI32"));
            if (library.load()) {
                loaded.logon = reinterpret_cast<LPMAPILOGON>(library.resolve("MAPILogon"));
                loaded.logoff = reinterpret_cast<LPMAPILOGOFF>(library.resolve("MAPILogoff"));
                loaded.sendMail = reinterpret_cast<LPMAPISENDMAIL>(library.resolve("MAPISendMail"));
                loaded.sendDocuments = library.resolve("MAPISendDocuments");
                loaded.findNext = library.resolve("MAPIFindNext");
                loaded.readMail = library.resolve("MAPIReadMail");
                loaded.resolveName = library.resolve("MAPIResolveName");
                loaded.address = library.resolve("MAPIAddress");
                loaded.freeBuffer = library.resolve("MAPIFreeBuffer");
                loaded.details = library.resolve("MAPIDetails");
                loaded.saveMail = library.resolve("MAPISaveMail");
                if (!loaded.isUsable())
                    loaded = SimpleMapiEntryPoints();
            }
        }
    }
    *entries = loaded;
    return loaded.isUsable();
}
