#pragma once
// Feature axes for drawing views: the axes of the holes and cylinders that
// a part's features make, collected per part and turned into the centre
// lines of its views.

#include <deque>

struct m3dAxisRecord {
    // Part coordinates; the axis direction is end minus start.
    double start[3] = {0, 0, 0};
    double end[3] = {0, 0, 0};
    // 1 the axis is parallel to the view direction, 2 it lies in the view
    // plane; the features write 0.
    int kind = 0;
    // The "DOCNR" of the part; the features write 0.
    int documentNumber = 0;
    // The diameter of the hole or cylinder.
    double diameter = 0;
};

// Records never move once appended: callers may hold on to one while the
// list grows.
class m3dAxisListC
{
public:
    int count() const { return int(m_records.size()); }
    const m3dAxisRecord &at(int index) const { return m_records.at(std::size_t(index)); }
    m3dAxisRecord &operator[](int index) { return m_records[std::size_t(index)]; }
    void append(const m3dAxisRecord &record) { m_records.push_back(record); }
    // Every record of other, in order.
    void appendAll(const m3dAxisListC &other);

private:
    std::deque<m3dAxisRecord> m_records;
};
