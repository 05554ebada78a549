#include "TavoGeomCore/asskernel/AssNativePoolReaderC.h"

#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssPoolItemNativeC.h"
#include "TavoGeomCore/asskernel/AssRefItemNativeC.h"
#include "TavoGeomCore/schema/kFormDoc.h"

#include "TavoCore/translate/ptranslate.h"

#include <cmath>
#include <exception>

namespace S = metaTreeStore;

namespace {

// Documents nest through "MEMBERS" and through referenced files; beyond
// this depth a pool is taken as broken rather than read on.
const int maxNesting = 200;

QString text(const mzComStringC &value)
{
    return value.toQString();
}

// A pool file read as a meta tree, viewed through its header; the view owns
// the tree. The root is null when the file is unreadable, empty or no meta
// text (a truncated file among them).
kFormHeaderC readHeader(const QString &path, bool finish)
{
    const metaObjectC file(metaObjectC::FromFile(), mzComStringC(path), false, finish);
    return kFormHeaderC(file.node(), true);
}

bool isCheckInOut(const kFormHeaderC &header)
{
    return S::isName(header.node()) && S::text(header.node()) == QLatin1String("CHECKINOUT");
}

} // namespace

// One level of nesting while it lives: a file (path given) or a document
// of the file being read. Refuses a file that is already being read further
// up, and nesting beyond maxNesting.
class AssNativePoolReaderC::FileGuard
{
public:
    FileGuard(AssNativePoolReaderC &reader, const QString &path) : m_reader(reader)
    {
        const QString key = path.isEmpty() ? QString() : PPathName(path).standard();
        const QString where = path.isEmpty() && !reader.m_openFiles.isEmpty() ? reader.m_openFiles.last() : path;
        if (reader.m_depth >= maxNesting) {
            reader.fail(QStringLiteral("nesting too deep"), where);
            return;
        }
        if (!key.isEmpty()) {
            if (reader.m_openFiles.contains(key)) {
                reader.fail(QStringLiteral("recursive reference"), path);
                return;
            }
            reader.m_openFiles.append(key);
            m_pushed = true;
        }
        ++reader.m_depth;
        m_ok = true;
    }
    ~FileGuard()
    {
        if (!m_ok)
            return;
        --m_reader.m_depth;
        if (m_pushed)
            m_reader.m_openFiles.removeLast();
    }
    FileGuard(const FileGuard &) = delete;
    FileGuard &operator=(const FileGuard &) = delete;

    bool ok() const { return m_ok; }

private:
    AssNativePoolReaderC &m_reader;
    bool m_ok = false;
    bool m_pushed = false;
};

AssNativePoolReaderC::AssNativePoolReaderC() = default;

AssNativePoolReaderC::~AssNativePoolReaderC() = default;

void AssNativePoolReaderC::fail(const QString &text, const QString &path)
{
    m_failed = true;
    m_errorText = text;
    m_errorFile = path;
}

QString AssNativePoolReaderC::defectMessage() const
{
    return translateText(QStringLiteral("Die Pooldatei %1 ist defekt! %2"), QStringLiteral("npordoscope"))
            .arg(m_errorFile, m_errorText);
}

// ---------------------------------------------------------------------------
// Pool pass

AssItemNativeC *AssNativePoolReaderC::loadPoolFile(const QString &path, AssItemC *parent)
{
    FileGuard guard(*this, path);
    if (!guard.ok())
        return nullptr;
    AssItemNativeC *result = nullptr;
    try {
        kFormHeaderC header = readHeader(path, true);
        if (!isCheckInOut(header)) {
            fail(QStringLiteral("invalid rootnode"), path);
        } else {
            kFormDocBaseC document(header.objDOCUMENT().node(), false);
            result = createPoolItem(document, parent);
            if (!result) {
                m_failed = true;
                if (!m_errorText.isEmpty()) {
                    m_errorText = QStringLiteral("empty file");
                    m_errorFile = path;
                }
            }
        }
    } catch (...) {
        fail(QStringLiteral("access violation"), path);
        result = nullptr;
    }
    m_itemsByIdent.clear();
    return result;
}

AssItemNativeC *AssNativePoolReaderC::createPoolItem(kFormDocBaseC &document, AssItemC *parent)
{
    kFormDocPoolC pool(document.node(), false);
    const QString ident = text(pool.CADIDENT());
    if (AssItemNativeC *known = m_itemsByIdent.value(ident))
        return known;

    FileGuard guard(*this, QString());
    if (!guard.ok())
        return nullptr;

    auto *item = new AssItemNativeC(m_main, parent, QString(), ident, QString());
    item->setCadIdent(ident);
    m_itemsByIdent.insert(ident, item);
    item->setPoolSettings(m_usePool, m_poolDirectory, m_projectFile);
    if (auto *nativeParent = dynamic_cast<AssItemNativeC *>(parent)) {
        item->setRootIdent(nativeParent->rootIdent());
        nativeParent->addChild(item, true);
    }
    if (m_main)
        item->setColour(m_main->defaultColor());

    item->setDefaultNB(text(pool.DEFAULTNB()));
    item->setDefaultNN(text(pool.DEFAULTNN()));
    item->setDefaultNT(text(pool.DEFAULTNT()));
    item->setDefaultLINA(text(pool.DEFAULTLINA()));
    if (item->rootIdent().isEmpty())
        item->setRootIdent(item->cadIdent());

    item->setVisName(text(pool.VISNAME()));
    item->setVisDesc(text(pool.VISDESC()));
    readStringList(pool.objUSEDFILES(), item->usedFiles());
    readStringList(pool.objWANTFILES(), item->wantFiles());
    item->setDefTabFile(text(pool.DEFTABFILE()));

    kFormVariableSetC variables = pool.objVARIABLES();
    readVariableDescriptions(variables, item->varDescs());

    item->setShow3D(pool.SHOW3D() != 0);
    item->setPreview(text(pool.PREVIEW()));
    item->setPreview3D(text(pool.PREVIEW3D()));
    item->setUnitBaseValue(pool.UNITBASE());

    kFormVariantsC variants = pool.objVARIANTS();
    mergeVariants(variants, item->variants());

    readStringList(pool.objVIEWNAMES(), item->viewNames());
    readStringList(pool.objBITMAPS(), item->bitmapFiles());
    if (item->viewNames().isEmpty()) {
        const int n = int(item->bitmapFiles().size());
        item->viewNames().reserve(n);
        for (int i = 1; i <= n; ++i)
            item->viewNames().append(QStringLiteral("View%1").arg(i));
    }

    item->setCadSystem(text(pool.CADSYSTEM()));
    item->setExtension(text(pool.EXTENSION()));
    item->setAutoCreatePreviewView(text(pool.TVAUTOCREATEPRVFROMVIEW()));
    readStringList(pool.objTVAUTOCREATEBMPFROMVIEW(), item->autoCreateViews());

    item->setUserData(S::deepCopy(pool.USERDATA()));

    kFormMemberSetC members = pool.objMEMBERS();
    for (int i = 0; i < members.count(); ++i) {
        kFormDocBaseC member = members.at(i);
        createPoolItem(member, item);
    }
    kFormMemberRefSetC references = pool.objMemberRefs();
    for (int i = 0; i < references.count(); ++i) {
        kFormDocRefC reference = references.at(i);
        loadReferencedPoolFile(reference, item);
    }
    return item;
}

AssItemNativeC *AssNativePoolReaderC::loadReferencedPoolFile(kFormDocRefC &reference, AssItemC *parent)
{
    const QString ident = text(reference.CADIDENT());
    if (AssItemNativeC *known = m_itemsByIdent.value(ident))
        return known;

    QString path;
    {
        // The path rules of the item decide where the referenced file lies.
        AssItemNativeC probe(m_main, parent, QString(), QString(), QString());
        probe.setPoolSettings(m_usePool, m_poolDirectory, m_projectFile);
        if (auto *nativeParent = dynamic_cast<AssItemNativeC *>(parent))
            probe.setRootIdent(nativeParent->rootIdent());
        probe.setCadIdent(ident);
        probe.setCadSystem(text(reference.CADSYSTEM()));
        probe.setRelativePath(text(reference.RELATIVEPATH()));
        probe.setDocFileName(text(reference.DOCFILENAME()));
        path = probe.poolFilePath();
    }

    AssItemNativeC *result = loadPoolFile(path, parent);
    if (result) {
        result->setRelativePath(text(reference.RELATIVEPATH()));
        result->setDocFileName(text(reference.DOCFILENAME()));
    }
    return result;
}

void AssNativePoolReaderC::readVariableDescriptions(kFormVarDescSetBaseC &set, AssVarRecordListT &list)
{
    const int n = set.count();
    list.reserve(list.size() + n);
    for (int i = 0; i < n; ++i) {
        kFormVarDescriptC var(set.at(i).node(), false);
        AssVarRecordS record;
        record.tabName = text(var.VARTNAME());
        record.name = text(var.VARNAME());
        record.desc = text(var.VARDESC());
        record.unit = text(var.VARUNIT());
        record.type = text(var.VARTYPE());
        record.deleted = var.VARDELETED();
        record.hidden = var.VARHIDDEN();
        record.autoVar = S::doubleToInt(var.AUTOVAR());
        if (record.type.isEmpty())
            record.type = QStringLiteral("T");
        int precision = var.hasVARPREC() ? S::doubleToInt(var.VARPREC()) : -1;
        if (precision == -1) {
            if (record.type == QLatin1String("T"))
                precision = 10;
            else if (record.type == QLatin1String("Z"))
                precision = 3;
        }
        record.precision = precision;
        list.append(record);
    }
}

void AssNativePoolReaderC::mergeVariants(kFormVariantsC &set, AssVariantRecordListT &list)
{
    const int n = set.count();
    if (n == 0)
        return;
    QHash<QString, int> index;
    index.reserve(qMax(int(list.size()), n) + 1);
    for (int i = 0; i < list.size(); ++i)
        index.insert(list.at(i)->name + u',' + list.at(i)->value, i);
    for (int i = 0; i < n; ++i) {
        kFormVariantC variant = set.at(i);
        mergeVariant(variant, list, index);
    }
}

void AssNativePoolReaderC::mergeVariant(kFormVariantC &variant, AssVariantRecordListT &list,
                                        QHash<QString, int> &index)
{
    const QString name = text(variant.VARNAME());
    const QString value = text(variant.VARVALUE());
    const QString key = name + u',' + value;
    AssVariantRecordS *record = nullptr;
    const auto found = index.constFind(key);
    if (found == index.constEnd()) {
        record = new AssVariantRecordS;
        record->name = name;
        record->value = value;
        index.insert(key, int(list.size()));
        list.append(record);
    } else {
        record = list.at(*found);
    }
    record->preview3D = text(variant.PREVIEW3D());
    record->wantFiles.clear();
    readStringList(variant.objWANTFILES(), record->wantFiles);
    record->bitmapFiles.clear();
    readStringList(variant.objBITMAPS(), record->bitmapFiles);
    readStringList(variant.objTVAUTOCREATEBMPFROMVIEW(), record->autoCreateViews);
}

void AssNativePoolReaderC::readStringList(const metaObjListStrContainerC &container, PStringList &list)
{
    const metaTreePtrT node = container.node();
    if (!node)
        return;
    for (metaTreePtrT child = node->firstChild; child; child = child->next)
        if (S::isString(child))
            list.append(S::text(child));
}

// ---------------------------------------------------------------------------
// Reference pass

AssRefItemNativeC *AssNativePoolReaderC::loadReferenceFile(const QString &path, AssItemC *existingTree,
                                                           AssRefItemC *parent, AssRuleC *rule,
                                                           AssRefConnectionPointC *attachPoint,
                                                           bool keepOutOfParent, bool skipVariants)
{
    if (existingTree)
        registerItems(existingTree);
    AssRefItemNativeC *result = nullptr;
    {
        FileGuard guard(*this, path);
        if (guard.ok()) {
            try {
                kFormHeaderC header = readHeader(path, false);
                if (!isCheckInOut(header)) {
                    fail(QStringLiteral("invalid rootnode"), path);
                } else {
                    kFormDocBaseC document(header.objDOCUMENT().node(), false);
                    result = createReferenceItem(document, parent, rule, attachPoint, keepOutOfParent,
                                                 skipVariants);
                    if (!result) {
                        m_failed = true;
                        if (!m_errorText.isEmpty()) {
                            m_errorText = QStringLiteral("empty file");
                            m_errorFile = path;
                        }
                    }
                }
            } catch (...) {
                fail(QStringLiteral("access violation"), path);
                result = nullptr;
            }
        }
    }
    if (existingTree)
        m_itemsByIdent.clear();
    return result;
}

void AssNativePoolReaderC::registerItems(AssItemC *item)
{
    // Pre-order without recursion: an item, then its children in order.
    QList<AssItemC *> pending;
    if (item)
        pending.append(item);
    while (!pending.isEmpty()) {
        AssItemC *current = pending.takeLast();
        if (auto *native = dynamic_cast<AssItemNativeC *>(current))
            m_itemsByIdent.insert(native->getCadIdent(), native);
        if (auto *assembly = dynamic_cast<AssItemBaseAssemblyC *>(current))
            for (int i = assembly->childCount() - 1; i >= 0; --i)
                pending.append(assembly->childAt(i));
    }
}

namespace {

// "RGBCOLOR" as the reference's own colour when a component is above 0.
void applyColour(kFormDocBaseC &document, AssRefItemNativeC *reference)
{
    double red = 0, green = 0, blue = 0;
    kFormColorRGBC rgb = document.objRGBCOLOR();
    if (!rgb.get(red, green, blue))
        red = green = blue = 0;
    if (red > 0 || green > 0 || blue > 0)
        reference->setColor(PColor(float(red), float(green), float(blue), 0.0f));
}

} // namespace

AssRefItemNativeC *AssNativePoolReaderC::createReferenceItem(kFormDocBaseC &document, AssRefItemC *parent,
                                                             AssRuleC *rule, AssRefConnectionPointC *attachPoint,
                                                             bool keepOutOfParent, bool skipVariants)
{
    kFormDocPoolC pool(document.node(), false);
    AssItemNativeC *item = m_itemsByIdent.value(text(pool.CADIDENT()));
    if (!item)
        return nullptr;

    FileGuard guard(*this, QString());
    if (!guard.ok())
        return nullptr;

    auto *reference = new AssRefItemNativeC(item, parent, m_main, rule, attachPoint);
    if (!keepOutOfParent)
        if (auto *assembly = dynamic_cast<AssRefItemBaseAssemblyC *>(parent))
            assembly->appendChild(reference);

    AssPoolItemNativeC *poolItem = reference->nativePoolItem();
    kFormCurVarSetC current = pool.objCURVARSET();
    readVariableValues(current, poolItem->currentValues());
    kFormVarTableC table = pool.objVARSETTABLE();
    readVariableTable(table, poolItem->valueTable());
    if (!skipVariants) {
        kFormVariantsC variants = pool.objVARIANTS();
        mergeVariants(variants, item->variants());
    }
    applyColour(pool, reference);

    kFormMemberSetC members = pool.objMEMBERS();
    for (int i = 0; i < members.count(); ++i) {
        kFormDocBaseC member = members.at(i);
        createReferenceItem(member, reference, nullptr, nullptr, false, false);
    }
    kFormMemberRefSetC references = pool.objMemberRefs();
    for (int i = 0; i < references.count(); ++i) {
        kFormDocRefC element = references.at(i);
        loadDocumentReference(element, reference);
    }
    return reference;
}

AssRefItemNativeC *AssNativePoolReaderC::loadDocumentReference(kFormDocRefC &element, AssRefItemNativeC *parent)
{
    const AssItemNativeC *item = m_itemsByIdent.value(text(element.CADIDENT()));
    if (!item)
        return nullptr;
    const QString path = item->poolFilePath();

    AssVarRecordListT values;
    kFormCurVarSetC current = element.objCURVARSET();
    readVariableValues(current, values);

    AssRefItemNativeC *reference = loadReferenceFile(path, nullptr, parent, nullptr, nullptr, false, true);
    if (!reference)
        return nullptr;
    if (!values.isEmpty())
        reference->nativePoolItem()->currentValues() = values;
    applyColour(element, reference);
    kFormVariantRefsC variantRefs = element.objVARIANTREFS();
    applyVariantRefs(variantRefs, reference->nativeDefinition()->variants());
    return reference;
}

void AssNativePoolReaderC::readVariableValues(kFormVarValueSetBaseC &set, AssVarRecordListT &list)
{
    const int n = set.count();
    list.reserve(list.size() + n);
    for (int i = 0; i < n; ++i) {
        kFormVarValueC var = set.at(i);
        AssVarRecordS record;
        record.name = text(var.VARNAME());
        record.value = text(var.VARVALUE());
        list.append(record);
    }
}

void AssNativePoolReaderC::readVariableTable(kFormVarTableC &table, QList<AssVarRecordListT> &rows)
{
    const int n = table.count();
    rows.reserve(rows.size() + n);
    for (int i = 0; i < n; ++i) {
        rows.append(AssVarRecordListT());
        kFormVarTabLineC line = table.at(i);
        readVariableValues(line, rows.last());
    }
}

AssVariantRecordS *AssNativePoolReaderC::applyVariantRefs(kFormVariantRefsC &set,
                                                          const AssVariantRecordListT &variants)
{
    // The reference names the variants it selects; the selection is found
    // but changes neither the reference nor the item.
    AssVariantRecordS *selected = nullptr;
    const int n = set.count();
    for (int i = 0; i < n; ++i) {
        kFormVariantRefC ref = set.at(i);
        const QString name = text(ref.VARNAME());
        const QString value = text(ref.VARVALUE());
        for (AssVariantRecordS *variant : variants) {
            if (variant->name == name && variant->value == value) {
                selected = variant;
                break;
            }
        }
    }
    return selected;
}
