#pragma once
// One entry of a configuration block: a key with its values, the default text
// registered for it, the comment that precedes it in the file and its markers.

#include "TavoCore/qt/reference.h"
#include "TavoCore/qt/PConfigValImpl.h"

#include <QString>

class PConfigSettings;
class PConfigItemPrivate;

class PConfigItem : public PRefObject
{
public:
    enum Flag {
        Plain = 1,        // read or merged without a marker
        Override = 2,     // "#!": replaces the local value in a merge
        CommentedOut = 4, // "#-": kept in the file, not active
        Inactive = 8,     // "#:INACTIVE;": kept in the file, not active
        Fixed = 16        // "#=": a merge leaves the local entry alone
    };

    // A value text that is not null (an empty one counts) becomes the first
    // value, marked modified.
    PConfigItem(const PRefPtr<PConfigSettings> &settings, const QString &key, const QString &value);
    ~PConfigItem() override;

    QString key() const;

    QString defaultText() const;
    void setDefaultText(const QString &text);

    QString comment() const;
    void setComment(const QString &comment);

    int flags() const;
    void setFlags(int flags);
    bool testFlag(int mask) const;

    int valueCount() const;
    // The first value, created empty when the item has none.
    PRefPtr<PConfigValImpl> value();
    // Empty values are appended until the index exists.
    PRefPtr<PConfigValImpl> value(int index);
    PRefPtr<PConfigValImpl> addValue();

    // A non-null text becomes the default and fills an empty first value.
    void applyDefault(const QString &text);
    // Takes Override or Fixed from the first marker line of the comment.
    void readMarkers();

private:
    Q_DISABLE_COPY(PConfigItem)

    PConfigItemPrivate *d;
};
