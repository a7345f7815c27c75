/*
 * Locations for the engine's answers.
 *
 * Traffic meets a few tens of thousands of distinct answers among millions of
 * addresses, and a Location is immutable (a tuple of two str, with no
 * attributes of its own), so equal answers may be one object. A table of
 * kShared entries, each the Location last made for the answers that hash to
 * it, hands that object back for an equal answer instead of making three new
 * ones. That matters where answers are kept: a list of many fresh Locations
 * fills fresh memory, which costs more than the lookups themselves. An entry
 * is matched by the content of both texts, never by where they came from, so
 * a reload or another library can only make an entry miss, never answer
 * wrongly. The table is touched only with the interpreter lock held.
 *
 * An answer dropped at once (one lookup at a time, mostly) is better made
 * afresh: the memory it takes was just freed and is still in the processor's
 * caches, where an entry of the table, among megabytes of them, seldom is.
 */
#include "answers.h"

#include <string.h>

/* 1024 entries: 16 KiB of table and at most that many Locations kept alive,
 * about 250 KiB. A larger table finds more answers again, but where answers
 * are many and spread it mostly hands back objects that have left the
 * processor's caches: with 4096, 16384 or 65536 entries, lookup_many over
 * spread IPv6 addresses was slower than with 1024. */

static void readText(const Unit *units, TextShape *shape)
{
    size_t length = 0;
    unsigned bits = 0;
    for (; length < kTextCapacity && units[length] != 0; ++length)
        bits |= units[length];
    /* Only a text with a unit from U+8000 up can hold a surrogate: most are
     * looked at once. */
    bool surrogates = false;
    for (size_t i = 0; i < length && (bits & 0x8000) != 0; ++i)
        surrogates |= (units[i] & 0xF800) == 0xD800;
    shape->length = length;
    shape->bits = bits;
    shape->surrogates = surrogates;
}

void readAnswer(const Unit *units, Answer *answer)
{
    readText(units, &answer->country);
    readText(units + kTextCapacity, &answer->local);
}

/* Four units at a step, each step one multiply, which is what a hash of one
 * unit at a time cost per unit. Only the table's index comes from the hash,
 * its top bits, where a multiply mixes best: a poor hash costs answers made
 * again, never a wrong one. */
static uint64_t hashText(const Unit *units, size_t length, uint64_t hash)
{
    const uint64_t factor = 0x9E3779B97F4A7C15u;
    size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        uint64_t word;
        memcpy(&word, units + i, sizeof word);
        hash = (hash ^ word) * factor;
    }
    uint64_t last = 0;
    memcpy(&last, units + i, (length - i) * sizeof(Unit));
    return (hash ^ last ^ length) * factor;
}

void hashAnswer(const Unit *units, Answer *answer)
{
    const uint64_t hash = hashText(units, answer->country.length, 0);
    answer->hash = hashText(units + kTextCapacity, answer->local.length, hash);
}

/* A str from a text the engine ended inside its buffer. Its surrogate pairs
 * become one character each, lone surrogates stay as they are (what decoding
 * with "surrogatepass" gives), so a text with any surrogate goes through the
 * UTF-16 codec. The rest, nearly every answer, is copied straight into a str
 * of the narrowest kind, which the bits of all its units together decide. */
static PyObject *textToStr(const Unit *units, const TextShape *shape)
{
    const size_t length = shape->length;
    if (shape->surrogates) {
        /* The byte order is given, so a leading U+FEFF stays a character. */
        int order = PY_LITTLE_ENDIAN ? -1 : 1;
        return PyUnicode_DecodeUTF16((const char *)units, (Py_ssize_t)(length * sizeof(Unit)), "surrogatepass", &order);
    }
    const Py_UCS4 widest = shape->bits < 0x80 ? 0x7F : shape->bits < 0x100 ? 0xFF : 0xFFFF;
    PyObject *text = PyUnicode_New((Py_ssize_t)length, widest);
    if (text == NULL)
        return NULL;
    if (widest == 0xFFFF) {
        memcpy(PyUnicode_2BYTE_DATA(text), units, length * sizeof(Unit));
    } else {
        Py_UCS1 *out = PyUnicode_1BYTE_DATA(text);
        for (size_t i = 0; i < length; ++i)
            out[i] = (Py_UCS1)units[i];
    }
    return text;
}

PyObject *newLocation(PyTypeObject *type, const Unit *units, const Answer *answer)
{
    PyObject *country = textToStr(units, &answer->country);
    if (country == NULL)
        return NULL;
    PyObject *local = textToStr(units + kTextCapacity, &answer->local);
    if (local == NULL) {
        Py_DECREF(country);
        return NULL;
    }
    /* What tuple.__new__(Location, ...) makes, without the tuple in between. */
    PyObject *location = type->tp_alloc(type, 2);
    if (location == NULL) {
        Py_DECREF(country);
        Py_DECREF(local);
        return NULL;
    }
    PyTuple_SET_ITEM(location, 0, country);
    PyTuple_SET_ITEM(location, 1, local);
    /* A pair of str can be in no reference cycle: the collector need not
     * track it (it would find so itself at its next pass, after scanning it;
     * a list of a million answers made it scan them over and over). */
    PyObject_GC_UnTrack(location);
    return location;
}

/* Whether `text`, a str this file made without surrogates (so of the 1- or
 * 2-byte kind), holds exactly the units. */
static bool sameText(PyObject *text, const Unit *units, const TextShape *shape)
{
    const size_t length = shape->length;
    if ((size_t)PyUnicode_GET_LENGTH(text) != length)
        return false;
    if (PyUnicode_KIND(text) == PyUnicode_2BYTE_KIND)
        return memcmp(PyUnicode_2BYTE_DATA(text), units, length * sizeof(Unit)) == 0;
    const Py_UCS1 *data = PyUnicode_1BYTE_DATA(text);
    for (size_t i = 0; i < length; ++i)
        if (data[i] != units[i])
            return false;
    return true;
}

PyObject *sharedLocation(SharedAnswers *shared, PyTypeObject *type, const Unit *units, const Answer *answer)
{
    /* Texts with surrogates are rare and may become str of the 4-byte kind:
     * they are made afresh every time. */
    if (answer->country.surrogates || answer->local.surrogates)
        return newLocation(type, units, answer);
    SharedAnswer *entry = &shared->entries[answer->hash >> (64 - kSharedBits)];
    PyObject *location = entry->location;
    /* The type too: equal texts from the other family's databases are
     * another answer. */
    if (location != NULL && entry->hash == answer->hash && Py_TYPE(location) == type &&
        sameText(PyTuple_GET_ITEM(location, 0), units, &answer->country) &&
        sameText(PyTuple_GET_ITEM(location, 1), units + kTextCapacity, &answer->local)) {
        Py_INCREF(location);
        return location;
    }
    location = newLocation(type, units, answer);
    if (location == NULL)
        return NULL;
    /* The entry is whole before the Location it held goes. */
    PyObject *replaced = entry->location;
    Py_INCREF(location);
    entry->hash = answer->hash;
    entry->location = location;
    Py_XDECREF(replaced);
    return location;
}

void forgetAnswers(SharedAnswers *shared)
{
    for (size_t i = 0; i < kShared; ++i)
        Py_CLEAR(shared->entries[i].location);
}

int visitAnswers(SharedAnswers *shared, visitproc visit, void *arg)
{
    for (size_t i = 0; i < kShared; ++i)
        Py_VISIT(shared->entries[i].location);
    return 0;
}
