#pragma once
// The format manager: which translator converts which format into which,
// the cheapest chain of translators between two formats, and running it.

#include "TavoGeomCore/translator/PFormatTranslatorI.h"
#include "TavoGeomCore/translator/mDllIfaceFmtConvPathElmC.h"

#include <memory>

class PFormatManager
{
public:
    // The library key of a module path: its base name plus "/all" for
    // scripts, "/64" or "/32" by the folder it lies in.
    static QString makeLibraryKey(const QString &modulePath);

    // Attaches a translator of the module; the graph is rebuilt on the next
    // query. A second registration of the same name replaces the object.
    static bool registerTranslatorPlugin(const QString &modulePath, const QString &name,
                                         const std::shared_ptr<PFormatTranslatorI> &translator);
    // The same for the module that holds the address: how a translator
    // library registers while it loads (see P_REGISTER_TRANSLATOR).
    static bool registerModuleTranslator(const void *addressInModule, const QString &name,
                                         const std::shared_ptr<PFormatTranslatorI> &translator);
    // Drops the translator object; the translator keeps its capabilities, so
    // its conversions stay in the graph and load its module again when run.
    static void revokePlugin(const PFormatTranslatorI *translator);
    static void revokeAll();

    static bool isConversionPossible(const PFormatKey &source, const PFormatKey &target);
    static QList<PFormatKey> getAllFormats();
    static int getConversionCostFor(const PFormatKey &source, const PFormatKey &target);
    static PFormatDescr getFormatDescrFor(const PFormatKey &key);

    // The cheapest path; empty when there is none or source and target are
    // the same format.
    static PFormatConversionPath getConversionPathFor(const PFormatKey &source, const PFormatKey &target);
    // The cheapest path from a file format whose extension matches the
    // file's suffix to one of the targets; detecting translators must accept
    // the file.
    static PFormatConversionPath getConversionPathForFile(const QString &fileName, const QList<PFormatKey> &targets);
    static PFormatConversionPath getConversionPathForFile(const QString &fileName, const PFormatKey &target);

    // Every step's transfer pages take over the pages of the list.
    static void applyOptionPages(PFormatConversionPath &path, const metaObjectC &pages);

    // Runs the steps in turn, each output feeding the next input; the record
    // ends with the final OUTPUTDATA after success and the last RESTEXT.
    static bool convertPath(PFormatConversionPath &path, mDllIfaceExecuteIOC &record);
    // True when every step's precondition test answers other than 0.
    static bool testPathPrecond(PFormatConversionPath &path, mDllIfaceExecuteIOC *record);
    static bool detectPath(PFormatConversionPath &path, const QString &fileName);
};

// Registers a translator of a translator library when the library is loaded:
//     P_REGISTER_TRANSLATOR(StepReader, "stepreader");
// in one source file of the library.
#define P_REGISTER_TRANSLATOR(Class, name)                                                          \
    static const bool Class##_translatorRegistered = PFormatManager::registerModuleTranslator(       \
        &Class##_translatorRegistered, QStringLiteral(name), std::make_shared<Class>())
