#pragma once
// Stand-in for the shell's known folders: the ids of the folders that have a
// place on this system, answered from the XDG folders through QStandardPaths.
//
//   RoamingAppData, LocalAppData  the user's data folder (~/.local/share)
//   ProgramData                   the first system-wide data folder (/usr/local/share)
//   Profile                       the home folder
//   Desktop, Documents, Downloads, Music, Pictures, Videos
//                                 the XDG user folders
//   Fonts                         the user's font folder
//   InternetCache                 the user's cache folder (~/.cache)
//   Programs                      the user's application entries (~/.local/share/applications)
//   Startup                       the user's autostart entries (~/.config/autostart)

#include "platform/win32/guiddef.h"
#include "platform/win32/winerror.h"

#include <QString>

extern const GUID FOLDERID_RoamingAppData;
extern const GUID FOLDERID_LocalAppData;
extern const GUID FOLDERID_ProgramData;
extern const GUID FOLDERID_Profile;
extern const GUID FOLDERID_Desktop;
extern const GUID FOLDERID_Documents;
extern const GUID FOLDERID_Downloads;
extern const GUID FOLDERID_Music;
extern const GUID FOLDERID_Pictures;
extern const GUID FOLDERID_Videos;
extern const GUID FOLDERID_Fonts;
extern const GUID FOLDERID_InternetCache;
extern const GUID FOLDERID_Programs;
extern const GUID FOLDERID_Startup;

// The folder's path in *path: S_OK, or E_INVALIDARG for a folder that has no
// place on this system (path left empty). Flags are accepted and not used.
int32_t SHGetKnownFolderPath(const GUID &id, uint32_t flags, QString *path);
