#pragma once
// Bringing a user's folder up to date from the default-user folder. New files
// are copied, configuration files are merged so that the user's own entries
// survive, and changed default files are taken over again only when they are
// newer than what was taken last time.
//
// Rules per file come from a flags configuration: the block named by the
// file's path relative to the default-user folder may hold "FLAGS", a list
// of "MERGE", "COPY", "NOTEXISTS", "ALWAYS" and "NEWER". The modification
// times of the files taken are recorded in the block "FILEDATES" of a dates
// configuration, keyed by the same relative paths.

#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/PPathName.h"

#include <QStringList>

// Synchronises destination from source. reference is the relative path of
// source (empty at the top); excluded names relative paths of top-level
// entries to pass over. Both configurations may be null. The result is 1, or
// the negative code of the last failed copy.
int syncFolder(const PPathName &destination, const PPathName &source, const PPathName &reference,
               PRefPtr<PConfig> flagsConfig, PRefPtr<PConfig> datesConfig, const QStringList *excluded);

// The start-up update of the user folder (normally "$TESSARO_USER") from the
// default-user folder ("$TESSARO_DEFAULTUSER"): the rules come from
// "defaultuser.cfg" of the default-user folder, the dates are kept in
// "user.cfg" of the user folder, which is saved when it changed.
int updateUserFolder(const QString &userFolder, const QString &defaultUserFolder);
