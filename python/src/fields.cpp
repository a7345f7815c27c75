/*
 * tarnwell._fields: an answer's two texts read into fields by the fields
 * module the site and the MaxMind DB export use, so that every program of the
 * system reads a text alike.
 *
 * Like tarnwell._direct it links no Tarnwell library: it reads texts, and
 * tells which IPv6 addresses the engine answers from its IPv4 databases with
 * the engine's own test, which is all in a header.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "answer_fields.h"
#include "answering_database.h"
#include "embedded_ipv4.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// What tarnwell._direct calls for each IPv6 request, handed to it as an
// address (see CARRIES_IPV4).
extern "C" bool carriesIpv4(uint64_t low, uint64_t high)
{
    uint32_t ip = 0;
    return tarnwell::EmbeddedIpv4(Ipv6Address{low, high}, ip);
}

// A str, or None for an empty text: a field the texts do not give is None.
PyObject *textOrNone(const std::string &text)
{
    if (text.empty())
        Py_RETURN_NONE;
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

PyObject *read(PyObject *, PyObject *args)
{
    const char *country = nullptr, *local = nullptr;
    Py_ssize_t countrySize = 0, localSize = 0;
    int ipv4Answer = 0;
    unsigned long loaded = 0;
    // The texts as UTF-8 bytes, as the fields module reads them.
    if (!PyArg_ParseTuple(args, "y#y#pk:read", &country, &countrySize, &local, &localSize, &ipv4Answer, &loaded))
        return nullptr;
    tarnwell::AnswerFields fields;
    try {
        fields =
            tarnwell::ReadAnswerFields(std::string_view(country, static_cast<std::size_t>(countrySize)),
                                       std::string_view(local, static_cast<std::size_t>(localSize)),
                                       tarnwell::AnsweringDatabase(ipv4Answer != 0, static_cast<uint32_t>(loaded)));
    } catch (const std::bad_alloc &) {
        return PyErr_NoMemory();
    }
    PyObject *asNumber =
        fields.asNumber != 0 ? PyLong_FromUnsignedLong(fields.asNumber) : (Py_INCREF(Py_None), Py_None);
    // In the order of Location's attributes, each a new reference that
    // PyTuple_Pack does not steal.
    PyObject *items[] = {
        textOrNone(fields.countryIso),
        textOrNone(fields.country.zh),
        textOrNone(fields.continentCode),
        textOrNone(fields.subdivision.zh),
        textOrNone(fields.subdivisionIso),
        textOrNone(fields.city),
        textOrNone(fields.operatorName),
        asNumber,
        textOrNone(fields.asNumber != 0 ? fields.asName : std::string()),
    };
    PyObject *result = nullptr;
    bool whole = true;
    for (PyObject *item : items)
        whole = whole && item != nullptr;
    if (whole)
        result =
            PyTuple_Pack(9, items[0], items[1], items[2], items[3], items[4], items[5], items[6], items[7], items[8]);
    for (PyObject *item : items)
        Py_XDECREF(item);
    return result;
}

PyObject *answersAsIpv4(PyObject *, PyObject *number)
{
    // The IPv6 number as the engine takes it, low half first.
    const unsigned long long low = PyLong_AsUnsignedLongLongMask(number);
    if (low == static_cast<unsigned long long>(-1) && PyErr_Occurred())
        return nullptr;
    PyObject *sixtyFour = PyLong_FromLong(64);
    if (sixtyFour == nullptr)
        return nullptr;
    PyObject *upper = PyNumber_Rshift(number, sixtyFour);
    Py_DECREF(sixtyFour);
    if (upper == nullptr)
        return nullptr;
    const unsigned long long high = PyLong_AsUnsignedLongLongMask(upper);
    Py_DECREF(upper);
    if (high == static_cast<unsigned long long>(-1) && PyErr_Occurred())
        return nullptr;
    return PyBool_FromLong(carriesIpv4(low, high));
}

PyMethodDef methods[] = {
    {"read", read, METH_VARARGS,
     "read(country, local, ipv4_answer, loaded_mask) -> tuple: the fields of an answer (country_code, "
     "country_name, continent_code, province, province_code, city, operator, asn, as_name), None where the "
     "texts give none, read as the database taken to have answered writes them."},
    {"answers_as_ipv4", answersAsIpv4, METH_O,
     "answers_as_ipv4(number) -> bool: whether the engine answers this IPv6 number from its IPv4 databases."},
    {nullptr, nullptr, 0, nullptr},
};

int execute(PyObject *module)
{
    // The address of carriesIpv4, for tarnwell._direct's setup(): what dlsym
    // would give for it, and what POSIX lets a program convert.
    void *address = nullptr;
    bool (*function)(uint64_t, uint64_t) = carriesIpv4;
    static_assert(sizeof address == sizeof function);
    std::memcpy(&address, &function, sizeof address);
    PyObject *value = PyLong_FromVoidPtr(address);
    if (value == nullptr)
        return -1;
    if (PyModule_AddObject(module, "CARRIES_IPV4", value) < 0) {
        Py_DECREF(value);
        return -1;
    }
    return 0;
}

PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void *>(execute)},
    {0, nullptr},
};

PyModuleDef moduleDef = {
    PyModuleDef_HEAD_INIT,
    "tarnwell._fields",
    "An answer's texts read into structured fields.",
    0,
    methods,
    slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__fields(void)
{
    return PyModuleDef_Init(&moduleDef);
}
