#pragma once
// Failures of the storage layer are written twice with the same text: at
// TRACE to the shared code-trace category, where all failures of the process
// can be followed in order, and at ERROR to the category of the class.

#include "TavoCore/mzcom/mzComLog.h"

#define PSTORAGE_ERROR(category, text)                                                             \
    do {                                                                                           \
        if (mzComLogEnabled(&g_mzComCodeTrack, mzComLogTrace)                                      \
            || mzComLogEnabled(&(category), mzComLogError)) {                                      \
            const QString pStorageErrorText_ = (text);                                             \
            MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, pStorageErrorText_);                        \
            MZCOM_LOG(category, mzComLogError, pStorageErrorText_);                                \
        }                                                                                          \
    } while (0)
