#include "TavoGeomCore/translator/tavoformatmgr.h"
#include "TavoGeomCore/translator/tavoformatmgr_p.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/PPluginLoader.h"
#include "TavoCore/qt/PPostRoutines.h"
#include "TavoCore/qt/PString.h"
#include "TavoCore/qt/PProgress.h"
#include "TavoCore/translate/ptranslate.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <dlfcn.h>

MZCOM_LOG_CATEGORY(s_formatLog, "tessaro.libs.TavoGeomCore.formatmgr");

namespace {

enum { LogDebug = 10000 };

const QString kTranslatorsBlock = QStringLiteral("TRANSLATORS");

void logDebug(const QString &text)
{
    if (mzComLogEnabled(&s_formatLog, LogDebug))
        mzComLogWrite(&s_formatLog, LogDebug, __FILE__, Q_FUNC_INFO, __LINE__, mzComStringC(text));
}

void fillDescr(PFormatDescr &node, const PFormatCapsItem &item)
{
    auto take = [](QString &field, const QString &value) {
        if (field.isEmpty() && !value.isEmpty())
            field = value;
    };
    take(node.description, item.desc);
    take(node.extension, item.fileExt);
    take(node.toolbarBitmap, item.toolbarBmp);
    if (node.group.isEmpty() && !item.group.isEmpty())
        node.group = item.group;
    if (item.hideInGui)
        node.hideInGui = true;
}

} // namespace

PFormatManagerPrivate::PFormatManagerPrivate()
{
    // Translators go before the manager's own end, so that changed
    // capabilities reach the caches while their modules are still there.
    registerPostRoutine([] { PFormatManagerPrivate::instance().revokeAll(); }, 1);
}

PFormatManagerPrivate &PFormatManagerPrivate::instance()
{
    // Lives until exit; translator modules stay loaded as long.
    static PFormatManagerPrivate *manager = new PFormatManagerPrivate;
    return *manager;
}

void PFormatManagerPrivate::loadTranslators(bool applyExclusions)
{
    if (!scanned) {
        PRecursiveMutexLocker locker(&lock);
        if (!scanned) {
            scan();
            scanned = true;
            graphDirty = true;
        }
    }
    if (!graphDirty)
        return;
    PRecursiveMutexLocker locker(&lock);
    reloadCapabilities();
    clearEdges();
    recreateGraph(applyExclusions);
    computeCosts();
    graphDirty = false;
}

void PFormatManagerPrivate::scan()
{
    for (const QString &module : PPluginLoader::instance()->modules()) {
        const PRefPtr<PConfig> config = PPluginLoader::instance()->getModuleConfig(module, false);
        if (config && config->hasBlock(kTranslatorsBlock))
            addLibrary(module);
    }
    // Translator processes: an executable beside a configuration that
    // names translators.
    for (const QString &folder : {QStringLiteral("$TESSARO/bin/$OSNAME/64"), QStringLiteral("$TESSARO/bin/$OSNAME/32")}) {
        QDirIterator it(expandVariables(folder), {QStringLiteral("*.cfg")}, QDir::Files);
        while (it.hasNext()) {
            const QString configFile = it.next();
            const QString executable = configFile.left(configFile.size() - 3) + QLatin1String("exe");
            if (!QFileInfo::exists(executable))
                continue;
            const PRefPtr<PConfig> config = PPluginLoader::instance()->getModuleConfig(executable, false);
            if (config && config->hasBlock(kTranslatorsBlock))
                addLibrary(executable);
        }
    }
    addLibraryFolder(QStringLiteral("$TESSARO/libs/$OSNAME/64/translators"), QStringLiteral("$OSDLLEXT"));
    addScriptFolder(QStringLiteral("$TESSARO/libs/$OSNAME/64/translators"));
    addScriptFolder(QStringLiteral("$TESSARO/libs/all/translators"));
}

void PFormatManagerPrivate::reloadCapabilities()
{
    // Loading a module may register further modules: walk a snapshot.
    const QList<std::shared_ptr<PFormatPluginLibrary>> known = libraries.values();
    for (const std::shared_ptr<PFormatPluginLibrary> &library : known)
        library->loadCaps();
}

void PFormatManagerPrivate::addLibrary(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    const QString key = PFormatManager::makeLibraryKey(native);
    if (!libraries.contains(key) && QFileInfo::exists(native))
        libraries.insert(key, std::make_shared<PFormatPluginLibrary>(native));
}

void PFormatManagerPrivate::addLibraryFolder(const QString &folder, const QString &extension)
{
    const QString pattern = QLatin1String("*.") + expandVariables(extension);
    QDirIterator it(expandVariables(folder), {pattern}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        // Compiler run-time libraries lie beside the translators that need them.
        if (!path.contains(QLatin1String("msvc")) && !path.contains(QLatin1String("vcomp")))
            addLibrary(path);
    }
}

void PFormatManagerPrivate::addScriptFolder(const QString &folder)
{
    QDirIterator it(expandVariables(folder), {QStringLiteral("*.vbs"), QStringLiteral("*.vbb")}, QDir::Files);
    while (it.hasNext())
        addLibrary(it.next());
}

bool PFormatManagerPrivate::registerPlugin(const QString &modulePath, const QString &name,
                                           const std::shared_ptr<PFormatTranslatorI> &translator)
{
    PRecursiveMutexLocker locker(&lock);
    const QString native = QDir::toNativeSeparators(modulePath);
    std::shared_ptr<PFormatPluginLibrary> &library = libraries[PFormatManager::makeLibraryKey(native)];
    if (!library)
        library = std::make_shared<PFormatPluginLibrary>(native);
    library->loaded = true;
    const std::shared_ptr<PFormatPlugin> plugin = library->plugin(name);
    plugin->translator = translator;
    plugin->modulePath = native;
    if (plugin->loadCaps())
        library->capsDirty = true;
    plugin->queryInterfaces();
    graphDirty = true;
    return true;
}

bool PFormatManagerPrivate::revokePlugin(const PFormatTranslatorI *translator)
{
    if (!translator)
        return false;
    PRecursiveMutexLocker locker(&lock);
    for (const std::shared_ptr<PFormatPluginLibrary> &library : qAsConst(libraries)) {
        for (const std::shared_ptr<PFormatPlugin> &plugin : qAsConst(library->plugins)) {
            if (plugin->translator.get() != translator)
                continue;
            if (library->capsDirty)
                library->saveCaps();
            plugin->translator.reset();
            graphDirty = true;
            return true;
        }
    }
    return false;
}

void PFormatManagerPrivate::revokeAll()
{
    PRecursiveMutexLocker locker(&lock);
    for (const std::shared_ptr<PFormatPluginLibrary> &library : qAsConst(libraries)) {
        if (library->capsDirty)
            library->saveCaps();
        for (const std::shared_ptr<PFormatPlugin> &plugin : qAsConst(library->plugins))
            plugin->translator.reset();
    }
    graphDirty = true;
}

int PFormatManagerPrivate::nodeIndex(const PFormatKey &key)
{
    const int found = lookup(key);
    if (found >= 0)
        return found;
    keys.append(key);
    nodes.append(PFormatDescr());
    matrix.append(QList<PFormatCell>());
    for (QList<PFormatCell> &row : matrix)
        row.resize(keys.size());
    return keys.size() - 1;
}

void PFormatManagerPrivate::clearEdges()
{
    for (QList<PFormatCell> &row : matrix) {
        for (PFormatCell &cell : row)
            cell = PFormatCell();
    }
}

void PFormatManagerPrivate::recreateGraph(bool applyExclusions)
{
    QSet<QString> excluded;
    if (applyExclusions) {
        for (const std::shared_ptr<PFormatPluginLibrary> &library : qAsConst(libraries)) {
            for (auto it = library->plugins.cbegin(); it != library->plugins.cend(); ++it) {
                if (excluded.contains(it.key()))
                    continue;
                const QString &exclusions = it.value()->caps.exclusions;
                if (!exclusions.isEmpty()) {
                    const QStringList parts = exclusions.split(QLatin1Char(','));
                    excluded.unite(QSet<QString>(parts.cbegin(), parts.cend()));
                }
            }
        }
    }

    for (auto lib = libraries.cbegin(); lib != libraries.cend(); ++lib) {
        const QString &libraryKey = lib.key();
        const bool is64 = libraryKey.contains(QLatin1String("/64"));
        for (auto it = (*lib)->plugins.cbegin(); it != (*lib)->plugins.cend(); ++it) {
            if (excluded.contains(it.key()))
                continue;
            const PFormatCaps &caps = it.value()->caps;
            for (const PFormatCapsItem &in : caps.inputs) {
                const PFormatKey sourceKey(in.name, in.mode);
                const int x = nodeIndex(sourceKey);
                fillDescr(nodes[x], in);
                defaultGroup(nodes[x], sourceKey.name);
                for (const PFormatCapsItem &out : in.outputs) {
                    const PFormatKey targetKey(out.name, out.mode);
                    const int y = nodeIndex(targetKey);
                    fillDescr(nodes[y], out);
                    if (nodes[y].versions.isEmpty())
                        nodes[y].versions = out.versions;

                    PFormatCell &cell = matrix[x][y];
                    const bool known = std::any_of(cell.edges.cbegin(), cell.edges.cend(),
                                                   [&](const PFormatGraphEdge &e) { return e.libraryKey == libraryKey; });
                    if (known)
                        continue;
                    PFormatGraphEdge edge;
                    edge.cost = out.costs + 100 - (is64 ? 1 : 0);
                    // The search needs positive costs: a step that costs nothing
                    // would never be taken while its cell reports a path.
                    if (edge.cost < 1)
                        continue;
                    edge.options = out.options;
                    edge.libraryKey = libraryKey;
                    edge.translatorName = it.key();
                    edge.scanMode = out.scanMode;
                    edge.detectMode = out.detectMode;
                    edge.versions = out.versions;
                    edge.versionDescriptions = out.versionDescs;
                    cell.edges.append(edge);
                    if (cell.edges.size() > 1) {
                        for (int k = 0; k < cell.edges.size(); ++k) {
                            logDebug(QStringLiteral("graph[%4]: %1 => %2 uses: %3, costs: %5")
                                         .arg(sourceKey.name, targetKey.name, cell.edges.at(k).libraryKey)
                                         .arg(k)
                                         .arg(cell.edges.at(k).cost));
                        }
                    }
                }
            }
        }
    }
}

void PFormatManagerPrivate::computeCosts()
{
    const int n = keys.size();
    for (QList<PFormatCell> &row : matrix) {
        for (PFormatCell &cell : row) {
            cell.directCost = cell.pathCost = 0;
            if (cell.edges.isEmpty())
                continue;
            std::stable_sort(cell.edges.begin(), cell.edges.end(),
                             [](const PFormatGraphEdge &a, const PFormatGraphEdge &b) { return a.cost < b.cost; });
            cell.directCost = cell.pathCost = cell.edges.first().cost;
        }
    }
    // Cheapest chains between different formats; the diagonal keeps the
    // cost of a format's own translators. Costs are positive, so one pass
    // with the intermediate node outermost reaches the fixed point.
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < n; ++j) {
            if (j == k)
                continue;
            const int jk = matrix[j][k].pathCost;
            if (jk <= 0)
                continue;
            for (int l = 0; l < n; ++l) {
                if (l == j || l == k)
                    continue;
                const int kl = matrix[k][l].pathCost;
                if (kl <= 0)
                    continue;
                int &jl = matrix[j][l].pathCost;
                if (jl == 0 || jl > jk + kl)
                    jl = jk + kl;
            }
        }
    }
}

PFormatConversionPath PFormatManagerPrivate::getConversionPathFor(const PFormatKey &source, const PFormatKey &target)
{
    loadTranslators(true);
    if (target.mediaType == -1) {
        for (int mode : {0, 1, 4, 2}) {
            PFormatConversionPath path = getConversionPathFor(source, PFormatKey(target.name, mode));
            if (!path.isEmpty())
                return path;
        }
    }

    PRecursiveMutexLocker locker(&lock);
    const int a = lookup(source);
    const int b = lookup(target);
    if (a < 0 || b < 0 || a == b || matrix[a][b].pathCost == 0)
        return PFormatConversionPath();

    const int n = keys.size();
    const int total = matrix[a][b].pathCost;
    QList<QPair<int, int>> steps;
    int spent = 0;
    int current = a;
    while (current != b) {
        int taken = -1;
        for (int h = 0; h < n && taken < 0; ++h) {
            if (h == current)
                continue;
            const int d = matrix[current][h].directCost;
            const int rest = h == b ? 0 : matrix[h][b].pathCost;
            if (d > 0 && (h == b || rest > 0) && d + rest + spent == total)
                taken = h;
        }
        if (taken < 0 || steps.size() > n)
            return PFormatConversionPath(); // inconsistent costs; never loop
        steps.append(qMakePair(current, taken));
        spent += matrix[current][taken].directCost;
        current = taken;
    }

    PFormatConversionPath path;
    for (const auto &step : qAsConst(steps)) {
        const int before = matrix[step.first][step.first].edges.size();
        for (int j = 0; j < before; ++j)
            path.append(mDllIfaceFmtConvPathElmC(step.first, step.first, j));
        path.append(mDllIfaceFmtConvPathElmC(step.first, step.second, 0));
        const int after = matrix[step.second][step.second].edges.size();
        for (int j = 0; j < after; ++j)
            path.append(mDllIfaceFmtConvPathElmC(step.second, step.second, j));
    }
    return path;
}

PFormatConversionPath PFormatManagerPrivate::getConversionPathForFile(const QString &fileName,
                                                                      const QList<PFormatKey> &targets)
{
    loadTranslators(true);
    const QString suffix = PPathName(fileName).getExt();
    if (suffix.isEmpty())
        return PFormatConversionPath();

    int best = 0x1000000;
    PFormatConversionPath result;
    for (int c = 0; c < keys.size(); ++c) {
        if (keys.at(c).mediaType != 0 || nodes.at(c).extension.isEmpty()
            || nodes.at(c).extension.compare(suffix, Qt::CaseInsensitive) != 0)
            continue;
        for (const PFormatKey &target : targets) {
            const int m = lookup(target);
            if (m < 0 || matrix[c][m].pathCost <= 0 || matrix[c][m].pathCost >= best)
                continue;
            PFormatConversionPath path = getConversionPathFor(keys.at(c), target);
            if (path.isEmpty())
                continue;
            const int x = path.first().to();
            const int h = x == m ? 0 : matrix[x][m].pathCost;
            const QList<PFormatGraphEdge> edges = matrix[c][x].edges;
            for (int j = 0; j < edges.size(); ++j) {
                path.first().setAlternative(j);
                if (h + edges.at(j).cost >= best)
                    continue;
                if (edges.at(j).detectMode && !path.first().detect(QDir::toNativeSeparators(fileName)))
                    continue;
                result = path;
                best = h + edges.at(j).cost;
            }
        }
    }
    return result;
}

std::shared_ptr<PFormatPluginLibrary> PFormatManagerPrivate::libraryFor(const PFormatGraphEdge &edge)
{
    std::shared_ptr<PFormatPluginLibrary> library;
    {
        PRecursiveMutexLocker locker(&lock);
        library = libraries.value(edge.libraryKey);
    }
    // A module that fails to load leaves its translators without objects,
    // which the calls below report as failure.
    if (library)
        library->loadModule();
    return library;
}

int PFormatManagerPrivate::runConvert(const PFormatGraphEdge &edge, mDllIfaceExecuteIOC &record)
{
    const std::shared_ptr<PFormatPluginLibrary> library = libraryFor(edge);
    return library ? library->convert(record, edge.translatorName) : 0;
}

int PFormatManagerPrivate::runTestPreCond(const PFormatGraphEdge &edge, mDllIfaceExecuteIOC &record)
{
    const std::shared_ptr<PFormatPluginLibrary> library = libraryFor(edge);
    return library ? library->testPreCond(record, edge.translatorName) : 0;
}

PFormatKey PFormatManagerPrivate::keyAt(int index)
{
    PRecursiveMutexLocker locker(&lock);
    return index >= 0 && index < keys.size() ? keys.at(index) : PFormatKey();
}

PFormatDescr PFormatManagerPrivate::nodeAt(int index)
{
    PRecursiveMutexLocker locker(&lock);
    return index >= 0 && index < nodes.size() ? nodes.at(index) : PFormatDescr();
}

PFormatCell PFormatManagerPrivate::cellAt(int from, int to)
{
    PRecursiveMutexLocker locker(&lock);
    if (from < 0 || to < 0 || from >= matrix.size() || to >= matrix.size())
        return PFormatCell();
    return matrix.at(from).at(to);
}

// ---------------------------------------------------------------------------

QString PFormatManager::makeLibraryKey(const QString &modulePath)
{
    const QString standard = QDir::fromNativeSeparators(modulePath);
    const QFileInfo info(standard);
    const QString fileName = info.fileName();
    const int dot = fileName.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString ext = dot < 0 ? QString() : fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1);
    if (ext.toLower().contains(QLatin1String("vb")))
        return base + QLatin1String("/all");
    if (standard.contains(QLatin1String("/64/")))
        return base + QLatin1String("/64");
    if (standard.contains(QLatin1String("/32/")))
        return base + QLatin1String("/32");
    return base;
}

bool PFormatManager::registerTranslatorPlugin(const QString &modulePath, const QString &name,
                                              const std::shared_ptr<PFormatTranslatorI> &translator)
{
    return PFormatManagerPrivate::instance().registerPlugin(QString(modulePath), QString(name), translator);
}

bool PFormatManager::registerModuleTranslator(const void *addressInModule, const QString &name,
                                              const std::shared_ptr<PFormatTranslatorI> &translator)
{
    Dl_info info;
    if (!dladdr(addressInModule, &info) || !info.dli_fname || !*info.dli_fname)
        return false;
    return registerTranslatorPlugin(QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath(), name,
                                    translator);
}

void PFormatManager::revokePlugin(const PFormatTranslatorI *translator)
{
    PFormatManagerPrivate::instance().revokePlugin(translator);
}

void PFormatManager::revokeAll()
{
    PFormatManagerPrivate::instance().revokeAll();
}

bool PFormatManager::isConversionPossible(const PFormatKey &source, const PFormatKey &target)
{
    PFormatManagerPrivate &d = PFormatManagerPrivate::instance();
    d.loadTranslators(true);
    return getConversionCostFor(source, target) != 0;
}

QList<PFormatKey> PFormatManager::getAllFormats()
{
    PFormatManagerPrivate &d = PFormatManagerPrivate::instance();
    d.loadTranslators(true);
    PRecursiveMutexLocker locker(&d.lock);
    return d.keys;
}

int PFormatManager::getConversionCostFor(const PFormatKey &source, const PFormatKey &target)
{
    PFormatManagerPrivate &d = PFormatManagerPrivate::instance();
    PRecursiveMutexLocker locker(&d.lock);
    const int a = indexOfFormatKey(d.keys, source);
    const int b = indexOfFormatKey(d.keys, target);
    return a < 0 || b < 0 ? 0 : d.matrix[a][b].pathCost;
}

PFormatDescr PFormatManager::getFormatDescrFor(const PFormatKey &key)
{
    PFormatManagerPrivate &d = PFormatManagerPrivate::instance();
    d.loadTranslators(true);
    PRecursiveMutexLocker locker(&d.lock);
    return d.nodeAt(indexOfFormatKey(d.keys, key));
}

PFormatConversionPath PFormatManager::getConversionPathFor(const PFormatKey &source, const PFormatKey &target)
{
    return PFormatManagerPrivate::instance().getConversionPathFor(source, target);
}

PFormatConversionPath PFormatManager::getConversionPathForFile(const QString &fileName,
                                                               const QList<PFormatKey> &targets)
{
    return PFormatManagerPrivate::instance().getConversionPathForFile(fileName, targets);
}

PFormatConversionPath PFormatManager::getConversionPathForFile(const QString &fileName, const PFormatKey &target)
{
    return getConversionPathForFile(fileName, QList<PFormatKey>{target});
}

void PFormatManager::applyOptionPages(PFormatConversionPath &path, const metaObjectC &pages)
{
    for (mDllIfaceFmtConvPathElmC &step : path)
        step.transferOptionPages().applyPages(pages);
}

bool PFormatManager::testPathPrecond(PFormatConversionPath &path, mDllIfaceExecuteIOC *record)
{
    for (mDllIfaceFmtConvPathElmC &step : path) {
        if (step.testPrecond(record) == 0)
            return false;
    }
    return true;
}

bool PFormatManager::detectPath(PFormatConversionPath &path, const QString &fileName)
{
    return !path.isEmpty() && path.first().detect(fileName);
}

bool PFormatManager::convertPath(PFormatConversionPath &path, mDllIfaceExecuteIOC &record)
{
    const int n = path.size();
    if (n == 0 || !record.hasNode())
        return false;

    const mzComStringC requestedVersion = record.getVERSION();
    // Slot i is the input of step i, slot i + 1 its output; the dataSlots own
    // their nodes between the steps.
    QList<metaTreePtrT> dataSlots(n + 1, nullptr);
    dataSlots[0] = record.takeINPUTDATA();
    dataSlots[n] = record.takeOUTPUTDATA();

    const PFormatKey finalFormat = path.last().outputFormat();
    if (finalFormat.mediaType == 0 || finalFormat.mediaType == 1) {
        const char *entryKey = finalFormat.mediaType == 0 ? "FILE" : "DIR";
        if (!dataSlots[n])
            dataSlots[n] = metaTreeStore::newName(QString::fromLatin1(entryKey));
        mDllIfaceFileNameC(dataSlots[n], false).setNAME(record.getOUTPUTLOCATION());
    }

    QStringList temporaries;
    for (int i = 0; i + 1 < n; ++i) {
        const PFormatKey out = path.at(i).outputFormat();
        if (out.mediaType == 0 || out.mediaType == 1) {
            const QString ext = out.mediaType == 0 ? path.at(i).outputFormatDescr().extension : QStringLiteral("dir");
            const QString name = QDir::toNativeSeparators(tempFileName(QStringLiteral("mdlltmp"), ext));
            mDllIfaceFileNameC entry(metaTreeStore::newName(QLatin1String(out.mediaType == 0 ? "FILE" : "DIR")), false);
            entry.setNAME(mzComStringC(name));
            dataSlots[i + 1] = entry.node();
            temporaries.append(name);
        } else {
            dataSlots[i + 1] = metaTreeStore::newEmpty();
        }
    }

    const bool exp = n >= 2 && path.first().inputFormat().name == QLatin1String("EXP3D");
    const double share = 60.0 / n;
    const double each = (100.0 - (exp ? share : 0.0)) / (n - (exp ? 1 : 0));
    bool ok = false;
    {
        PProgress progress(0.0, 100.0, each, false);
        progress.setProperty(QStringLiteral("exporter"), true);
        const QString context = QStringLiteral("npordoscope");
        progress.setText(translateText(QStringLiteral("%1 wird erstellt."), context)
                             .arg(translateText(path.last().outputFormatDescr().description, context)));

        int ran = 0;
        for (int i = 0; i < n; ++i) {
            if (path.at(i).inputFormat().name == QLatin1String("EXP3D")) {
                progress.setSection(0.0, share);
            } else {
                const int k = exp ? i - 1 : i;
                const double o = exp ? share : 0.0;
                progress.setSection(k * each + o, (k + 1) * each + o);
            }
            record.setINPUTDATA(dataSlots[i], false);
            record.setOUTPUTDATA(dataSlots[i + 1], false);
            dataSlots[i] = dataSlots[i + 1] = nullptr;
            record.setVERSION(i == n - 1 ? requestedVersion : mzComStringC(""));

            ok = path[i].convert(record);

            // The input is consumed; the output, as the step left it, feeds the next step.
            metaTreeStore::freeNode(record.takeINPUTDATA());
            dataSlots[i + 1] = record.takeOUTPUTDATA();
            record.setOUTPUTDATA(nullptr, false);
            record.setINPUTDATA(nullptr, false);
            progress.step();
            ++ran;
            if (!ok)
                break;
        }
        if (ok && ran == n) {
            record.setOUTPUTDATA(dataSlots[n], false);
            dataSlots[n] = nullptr;
        }
    }

    for (const QString &name : qAsConst(temporaries))
        PPathName(name).unlink(true);
    for (metaTreePtrT slot : qAsConst(dataSlots))
        metaTreeStore::freeNode(slot);
    return ok;
}
