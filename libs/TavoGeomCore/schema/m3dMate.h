#pragma once
// Mates of an assembly: one degree of freedom between two members, as a
// translation along Z ("TRANSZ"), a rotation about Z ("ROTATEZ"), a swivel
// or a tilt, with either a fixed VALUE or the current FREEVAL of a free
// degree of freedom, its limits, and the names of the two members. Only the
// translation is a length; the other kinds hold angles.

#include "TavoGeomCore/schema/m3dGeomOpBase.h"

// The names of the members a mate connects: entry 0 the first member,
// entry 1 the second.
class m3dMateMembersC : public m3dBaseObjC, public metaObjListStrContainerC
{
    META_OBJECT_CLASS(m3dMateMembersC, m3dBaseObjC, "MEMBER")
    META_OBJECT_TWO_BASES(m3dBaseObjC)

    m3dMateMembersC(const m3dMateMembersC &other) = default;
    m3dMateMembersC &operator=(const m3dMateMembersC &other)
    {
        metaObjListContainerC::assign(other);
        return *this;
    }

    // Sets the first two entries (adding empty ones as needed); further
    // entries stay. Always true.
    bool setObjectStrings(const mzComStringC &first, const mzComStringC &second);
};

class m3dMateC : public m3dGeomOpBaseC
{
    META_OBJECT_CONSTRUCTORS(m3dMateC, m3dGeomOpBaseC)

    META_ATTR_DOUBLE(VALUE)
    META_ATTR_DOUBLE(FREEVAL)
    META_ATTR_DOUBLE(MINVAL)
    META_ATTR_DOUBLE(MAXVAL)
    META_CHILD(MEMBER, m3dMateMembersC)

    // The degree of freedom is fixed (has VALUE) or free (has FREEVAL).
    bool isValue() const { return hasVALUE() != 0; }
    bool isFree() const { return hasFREEVAL() != 0; }
};

class m3dMateTransZC : public m3dMateC
{
    META_OBJECT_CLASS(m3dMateTransZC, m3dMateC, "TRANSZ")

    // VALUE (or, without it, FREEVAL) and the limits that are present grow
    // with the factor; nothing is added. 1.
    int scale(double factor) override;
};

class m3dMateRotateZC : public m3dMateC
{
    META_OBJECT_CLASS(m3dMateRotateZC, m3dMateC, "ROTATEZ")
};

class m3dMateSwivelC : public m3dMateC
{
    META_OBJECT_CLASS(m3dMateSwivelC, m3dMateC, "SWIVEL")
};

class m3dMateTiltC : public m3dMateC
{
    META_OBJECT_CLASS(m3dMateTiltC, m3dMateC, "TILT")
};

class m3dMatesC : public metaObjListObjectCommonBaseTemplateC<m3dMateC>, public m3dGeomOpBaseC
{
    META_OBJECT_CLASS(m3dMatesC, metaObjListObjectCommonBaseTemplateC<m3dMateC>, "MATES")
    META_OBJECT_TWO_BASES(metaObjListObjectCommonBaseTemplateC<m3dMateC>)

    m3dMatesC(const m3dMatesC &other) = default;
    m3dMatesC &operator=(const m3dMatesC &other)
    {
        metaObjListContainerC::assign(other);
        return *this;
    }

    // A new mate without values named by its kind's key, as the last child;
    // view it as the kind's class to fill it.
    m3dMateC append(const mzComStringC &key);

    // Every mate through its kind's class; 1.
    int scale(double factor) override;
    int transform(const double m[16]) override;
};
