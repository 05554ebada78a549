#pragma once
// The built-in text functions of the formula language: conversions between
// numbers and text, cutting and searching, field splitting and formatting
// for labels. Every function answers every input: counts and indexes out of
// range give the empty text (cutting) or an invalid value (fields), a text
// that is no number reads as 0, and a format that is not accepted gives an
// invalid value.

#include "TavoGeomCore/generic2d/GenFunctionDesc.h"

// CSTR (number): 14 significant digits.
GEN_FUNCTION_CLASS(gfStr)
// CVal (text): the number; 0 when the text is none.
GEN_FUNCTION_CLASS(gfVal)
// Left (text, n), Right (text, n): the first or last n characters; the empty
// text unless 0 <= n < length (a count equal to the length gives nothing).
GEN_FUNCTION_CLASS(gfLeft)
GEN_FUNCTION_CLASS(gfRight)
// Mid (text, start, count): empty when start < 0 or start + count passes the
// end; a negative count gives the rest from start.
GEN_FUNCTION_CLASS(gfMid)
// Contains (text, part): a boolean. Index (text, part): the position or -1.
GEN_FUNCTION_CLASS(gfContains)
GEN_FUNCTION_CLASS(gfIndex)
GEN_FUNCTION_CLASS(gfLCase)
GEN_FUNCTION_CLASS(gfUCase)
// Fields of a text, split at the first character of the separator argument
// (an empty one splits nothing), with quoted fields that may hold the
// separator. Tok (text, separator, index) and NTok (text, separator) quote
// with '"'; QTok and NQTok take the quote character as third argument. Index
// -1 is the last field.
GEN_FUNCTION_CLASS(gfToken)
GEN_FUNCTION_CLASS(gfQToken)
GEN_FUNCTION_CLASS(gfNToken)
GEN_FUNCTION_CLASS(gfNQToken)
// FormatStr (format, text) and FormatVal (format, number), formats such as
// "8.2f", "010.3lf", "5d" or "12s": right-aligned in the width, zero-filled
// with a leading 0 (never for s).
GEN_FUNCTION_CLASS(gfFormatStr)
GEN_FUNCTION_CLASS(gfFormatDbl)
