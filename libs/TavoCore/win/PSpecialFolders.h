#pragma once
// The paths of the platform's known folders, named by their ids
// (FOLDERID_RoamingAppData and the others of platform/win32/knownfolders.h).

#include "TavoCore/qt/PPathName.h"
#include "platform/win32/knownfolders.h"

class PSpecialFolders
{
public:
    PSpecialFolders();
    // The folder's path, or an empty path (logged) when it has none here.
    PPathName getKnownFolder(const GUID &id) const;
};
