#pragma once
// Interface and class ids of the component model. An id is a plain value: a
// length and a 32-byte body. Length 0 marks a text id whose body holds the
// name (at most 31 characters, NUL-padded); lengths 1 to 32 mark a binary id
// of that many bytes. Text ids can be built at compile time, so ids are usable
// during static construction.

#include <cstddef>
#include <cstdint>
#include <typeinfo>

class mzComStringC;

struct mzIIDS {
    uint32_t length;
    char body[32];

    constexpr mzIIDS() : length(0), body() {}
    // A text id; a null text gives the empty text, a longer one keeps its
    // first 31 characters.
    constexpr mzIIDS(const char *text) : length(0), body()
    {
        if (text)
            for (int i = 0; i < 31 && text[i]; ++i)
                body[i] = text[i];
    }

    bool isText() const { return length == 0; }
    // 0 when equal. Text ids compare without regard to ASCII case; otherwise
    // the shorter id orders first and equal lengths compare bytewise.
    int compare(const mzIIDS &other) const;
    bool operator==(const mzIIDS &other) const { return compare(other) == 0; }
    bool operator!=(const mzIIDS &other) const { return compare(other) != 0; }
    bool operator<(const mzIIDS &other) const { return compare(other) < 0; }

    // "%04x:" then the body: the text, or two hex digits per byte.
    mzComStringC toString() const;
    // Parses the text form; 0 on success, 1 when it does not parse.
    unsigned fromString(const mzComStringC &text);
    unsigned fromString(const char *text);
};

// Consistent with compare: equal ids hash alike (text ids fold case).
size_t qHash(const mzIIDS &id, size_t seed = 0) noexcept;

// The empty id (spelled so), standing where a name is optional.
constexpr mzIIDS mzIID_EMPTY("MZIIDEMTPY");

// A process-unique binary id from a three-letter prefix, the process id, the
// calling thread's id and a process-wide counter. Returns 0.
unsigned mzComMakeUniqueId(const char *prefix, mzIIDS &out);

// The bare name of a type ("prxAppLoaderC"), without "class ", "struct ",
// "const " and blanks.
mzComStringC mzComTypeNameOf(const std::type_info &type);
