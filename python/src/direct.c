/*
 * tarnwell._direct: lookups that call the library's W forms straight from C.
 *
 * The module links no Tarnwell library. tarnwell._native opens the library
 * (TARNWELL_LIBRARY, the loader's search, tarnwell.load(path)) and hands the
 * addresses of the five functions used here to bind(), so this path and the
 * ctypes path always call the same library, with the same data, and a later
 * load() switches both. A library once bound is never unloaded, so a batch
 * that runs without the interpreter lock may finish on the one it started with.
 *
 * Each answer is a Location of the IPv4 type or of the IPv6 type, after the
 * databases that answered it (an IPv6 address that carries an IPv4 one is
 * answered by the IPv4 databases): its structured fields are read as those
 * databases write them. The engine's test of such addresses comes from
 * tarnwell._fields; without it (when no field can be read anyway) every
 * IPv6 request's answer is of the IPv6 type.
 *
 * Everything the module keeps lives in its own state, so that each
 * interpreter that imports it (a subinterpreter, too) has its own types,
 * bound library and shared answers, and none can disturb another's.
 *
 * Only the W lookups that fill caller-owned records are called: they are safe
 * from any thread. The GetAddress forms answer in records shared by the whole
 * process and are never used here.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdbool.h>
#include <stdint.h>
#include <string.h>

#ifdef _WIN32
#include <ws2tcpip.h>
#pragma comment(lib, "ws2_32")
#else
#include <arpa/inet.h>
#endif

#include "answers.h"
#include "interface.h"

/* tarnwell.MAX_ADDRESS_TEXT: the most characters a text may have. A character
 * beyond the Basic Multilingual Plane takes two units. */
enum { kMaxAddressText = 99, kMaxTextUnits = 2 * kMaxAddressText + 1 };

typedef struct {
    int32_t (*lookupText)(const Unit *text, AddressRecordW *result);
    int32_t (*lookupV4)(uint32_t ip, AddressRecordW *result);
    int32_t (*lookupV6)(Ipv6Address address, AddressRecordW *result);
    bool (*isIpv4)(const Unit *text);
    bool (*isIpv6)(const Unit *text);
} Engine;

/* tarnwell._fields' test: whether the engine answers an IPv6 address (low
 * half first) from its IPv4 databases. */
typedef bool (*CarriesIpv4)(uint64_t low, uint64_t high);

typedef struct Batch Batch;

/* The module's state, read and written with the interpreter lock held. */
typedef struct {
    /* What bind() was given; a batch works on a copy. */
    Engine bound;
    /* Set by setup(): the answer's types (IPv4 databases, IPv6 databases),
     * the address types, the function that loads the library the usual way
     * (and binds it) on first use, and tarnwell._fields' test or NULL. */
    PyTypeObject *locationType;
    PyTypeObject *ipv6LocationType;
    CarriesIpv4 carriesIpv4;
    PyObject *ipv4Type;
    PyObject *ipv6Type;
    PyObject *loadDefault;
    PyObject *ipName;    /* "_ip" */
    PyObject *sixtyFour; /* 64 */
    Batch *spareBatch;   /* see takeBatch */
    SharedAnswers answers;
} State;

static State *stateOf(PyObject *module)
{
    return (State *)PyModule_GetState(module);
}

enum Kind { kText, kV4, kV6, kRefused };

/* One address, read and ready for the engine. */
typedef struct {
    enum Kind kind;
    uint32_t v4;
    Ipv6Address v6;
    Unit text[kMaxTextUnits];
} Request;

static const char *kItemsExpected = "address must be str, int, IPv4Address or IPv6Address, not %U";

static int refuseType(PyObject *address)
{
    PyObject *name = PyObject_GetAttrString((PyObject *)Py_TYPE(address), "__name__");
    if (name == NULL)
        return -1;
    PyErr_Format(PyExc_TypeError, kItemsExpected, name);
    Py_DECREF(name);
    return -1;
}

static int readText(PyObject *text, Request *request)
{
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    if (PyUnicode_FindChar(text, 0, 0, length, 1) >= 0) {
        PyErr_SetString(PyExc_ValueError, "address contains a NUL character");
        return -1;
    }
    if (length > kMaxAddressText) {
        PyErr_Format(PyExc_ValueError, "address is longer than %d characters", kMaxAddressText);
        return -1;
    }
    const int kind = PyUnicode_KIND(text);
    const void *data = PyUnicode_DATA(text);
    Unit *out = request->text;
    /* Lone surrogates pass as they are: the engine takes any UTF-16 units. */
    for (Py_ssize_t i = 0; i < length; ++i) {
        const Py_UCS4 c = PyUnicode_READ(kind, data, i);
        if (c > 0xFFFF) {
            *out++ = (Unit)(0xD800 + ((c - 0x10000) >> 10));
            *out++ = (Unit)(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            *out++ = (Unit)c;
        }
    }
    *out = 0;
    request->kind = kText;
    return 0;
}

/* An int below 2**32 is IPv4, a larger one IPv6, as with ipaddress.ip_address. */
static int readNumber(const State *state, PyObject *number, bool ipv6, Request *request)
{
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number, &overflow);
    if (value == -1 && PyErr_Occurred())
        return -1;
    if (overflow == 0 && value >= 0) {
        if (!ipv6 && value <= UINT32_MAX) {
            request->kind = kV4;
            request->v4 = (uint32_t)value;
        } else {
            request->kind = kV6;
            request->v6.low = (uint64_t)value;
            request->v6.high = 0;
        }
        return 0;
    }
    if (overflow > 0) {
        PyObject *high = PyNumber_Rshift(number, state->sixtyFour);
        if (high == NULL)
            return -1;
        const unsigned long long upper = PyLong_AsUnsignedLongLong(high);
        Py_DECREF(high);
        if (!(upper == (unsigned long long)-1 && PyErr_Occurred())) {
            request->kind = kV6;
            request->v6.low = PyLong_AsUnsignedLongLongMask(number);
            request->v6.high = upper;
            return 0;
        }
        if (!PyErr_ExceptionMatches(PyExc_OverflowError))
            return -1;
        PyErr_Clear();
    }
    PyErr_Format(PyExc_ValueError, "%S is outside the IPv4 and IPv6 address range", number);
    return -1;
}

/* The number an ipaddress object stands for: what int() gives, read from the
 * object's slot without calling its Python-level __int__. */
static int readAddressObject(const State *state, PyObject *address, bool ipv6, Request *request)
{
    PyObject *number = PyObject_GetAttr(address, state->ipName);
    if (number == NULL || !PyLong_Check(number)) {
        Py_XDECREF(number);
        PyErr_Clear();
        number = PyNumber_Long(address);
        if (number == NULL)
            return -1;
    }
    const int status = readNumber(state, number, ipv6, request);
    Py_DECREF(number);
    return status;
}

static int isInstance(PyObject *object, PyObject *type)
{
    return (PyObject *)Py_TYPE(object) == type || PyObject_IsInstance(object, type);
}

/* The checks of lookup(), in its order; errors as it raises them. */
static int readAddress(const State *state, PyObject *address, Request *request)
{
    if (PyUnicode_Check(address))
        return readText(address, request);
    /* A plain int is neither address type: no instance test for it. */
    if (PyLong_CheckExact(address))
        return readNumber(state, address, false, request);
    /* An IPv6Address itself skips the IPv4 instance test, which would walk
     * its type's bases to say no. */
    if ((PyObject *)Py_TYPE(address) == state->ipv6Type)
        return readAddressObject(state, address, true, request);
    int is = isInstance(address, state->ipv4Type);
    if (is != 0)
        return is < 0 ? -1 : readAddressObject(state, address, false, request);
    is = isInstance(address, state->ipv6Type);
    if (is != 0)
        return is < 0 ? -1 : readAddressObject(state, address, true, request);
    if (PyLong_Check(address) && !PyBool_Check(address))
        return readNumber(state, address, false, request);
    return refuseType(address);
}

/* Whether an IPv6 text names an address the IPv4 databases answer. The
 * text is read by inet_pton: a form only the engine's looser reader takes is
 * taken as answered by the IPv6 databases. */
static bool textCarriesIpv4(CarriesIpv4 carriesIpv4, const Unit *text)
{
    /* Every address the engine answers from its IPv4 databases has 0, 64,
     * 2001 or 2002 as its first group, which a text writes as one of these
     * starts: most IPv6 texts are settled here, without reading them whole. */
    static const char *const starts[] = {":", "0", "64:", "2001:", "2002:"};
    bool candidate = false;
    for (size_t i = 0; i < sizeof starts / sizeof *starts && !candidate; ++i) {
        size_t at = 0;
        while (starts[i][at] != 0 && text[at] == (Unit)starts[i][at])
            ++at;
        candidate = starts[i][at] == 0;
    }
    if (!candidate)
        return false;
    char ascii[INET6_ADDRSTRLEN + 1];
    size_t length = 0;
    for (; text[length] != 0; ++length) {
        if (length == INET6_ADDRSTRLEN || text[length] >= 0x80)
            return false;
        ascii[length] = (char)text[length];
    }
    ascii[length] = 0;
    unsigned char bytes[16];
    if (inet_pton(AF_INET6, ascii, bytes) != 1)
        return false;
    uint64_t high = 0, low = 0;
    for (int i = 0; i < 8; ++i) {
        high = high << 8 | bytes[i];
        low = low << 8 | bytes[8 + i];
    }
    return carriesIpv4(low, high);
}

/* The engine's work for one request, which needs no interpreter lock. False:
 * a text that is no address. `ipv6Answer`: the IPv6 databases answered. */
static bool run(const Engine *engine, CarriesIpv4 carriesIpv4, const Request *request, Unit *units, bool *ipv6Answer)
{
    AddressRecordW record = {units, units + kTextCapacity};
    /* The engine writes nothing when a loaded database has no range for the
     * address: emptied texts keep a previous answer from coming back. */
    units[0] = units[kTextCapacity] = 0;
    switch (request->kind) {
    case kText:
        /* Read as the console tool reads it: IPv6 when the IPv6 test accepts
         * it, else IPv4 when the IPv4 test does. */
        if (engine->isIpv6(request->text))
            *ipv6Answer = carriesIpv4 == NULL || !textCarriesIpv4(carriesIpv4, request->text);
        else if (engine->isIpv4(request->text))
            *ipv6Answer = false;
        else
            return false;
        engine->lookupText(request->text, &record);
        return true;
    case kV4:
        *ipv6Answer = false;
        engine->lookupV4(request->v4, &record);
        return true;
    case kV6:
        *ipv6Answer = carriesIpv4 == NULL || !carriesIpv4(request->v6.low, request->v6.high);
        engine->lookupV6(request->v6, &record);
        return true;
    case kRefused:
        break;
    }
    return false;
}

static PyTypeObject *locationTypeOf(const State *state, bool ipv6Answer)
{
    return ipv6Answer ? state->ipv6LocationType : state->locationType;
}

static PyObject *refuseText(PyObject *address)
{
    PyErr_Format(PyExc_ValueError, "not an IP address: %R", address);
    return NULL;
}

/* The library, loaded and bound the usual way if nothing is bound yet. */
static int ensureBound(State *state)
{
    if (state->bound.lookupText != NULL)
        return 0;
    if (state->loadDefault == NULL) {
        PyErr_SetString(PyExc_RuntimeError, "tarnwell._direct is not set up");
        return -1;
    }
    PyObject *library = PyObject_CallNoArgs(state->loadDefault);
    if (library == NULL)
        return -1;
    Py_DECREF(library);
    if (state->bound.lookupText != NULL)
        return 0;
    PyErr_SetString(PyExc_RuntimeError, "the Tarnwell library was loaded but not bound");
    return -1;
}

static PyObject *lookup(PyObject *module, PyObject *address)
{
    State *state = stateOf(module);
    if (ensureBound(state) < 0)
        return NULL;
    Request request;
    if (readAddress(state, address, &request) < 0)
        return NULL;
    Unit units[2 * kTextCapacity];
    bool ipv6Answer = false;
    /* One lookup is brief: releasing the interpreter lock for it would cost
     * more than it lets others do. lookup_many releases it. */
    if (!run(&state->bound, state->carriesIpv4, &request, units, &ipv6Answer))
        return refuseText(address);
    Answer answer;
    readAnswer(units, &answer);
    return newLocation(locationTypeOf(state, ipv6Answer), units, &answer);
}

/* Items looked up per release of the interpreter lock. */
enum { kBatch = 128 };

struct Batch {
    Request requests[kBatch];
    PyObject *items[kBatch];
    bool answered[kBatch];
    bool ipv6Answers[kBatch];
    Answer answers[kBatch];
    Unit units[kBatch][2 * kTextCapacity];
};

/* How the filling of a batch ended. */
typedef struct {
    Py_ssize_t count; /* items taken, each ready for the engine or refused */
    bool end;         /* nothing more is taken from the iterator */
    /* An error held back until the items before it are answered, and whether
     * it belongs to the item just after the batch (or to the iteration). */
    PyObject *type, *value, *traceback;
    bool ofItem;
} Filled;

static bool isRefusal(void)
{
    return PyErr_ExceptionMatches(PyExc_TypeError) || PyErr_ExceptionMatches(PyExc_ValueError);
}

/* Raises the pending TypeError or ValueError again with the item's index in
 * front of its message; other errors (MemoryError, KeyboardInterrupt) pass
 * unchanged. */
static void nameItem(Py_ssize_t index)
{
    if (!isRefusal())
        return;
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyObject *message = PyUnicode_FromFormat("item %zd: %S", index, value);
    if (message != NULL) {
        PyErr_SetObject(type, message);
        Py_DECREF(message);
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
}

/* A batch's buffers, kept from one lookup_many to the next. They are larger
 * than what the allocator takes from its heap, so each fresh allocation would
 * map new pages, and the first touch of each page costs more than the lookup
 * it is for. A call that finds the spare taken (another thread's lookup_many
 * is running) allocates its own. */
static Batch *takeBatch(State *state)
{
    Batch *batch = state->spareBatch;
    state->spareBatch = NULL;
    return batch != NULL ? batch : PyMem_Malloc(sizeof(Batch));
}

/* Takes NULL too. */
static void giveBackBatch(State *state, Batch *batch)
{
    if (state->spareBatch == NULL)
        state->spareBatch = batch;
    else
        PyMem_Free(batch);
}

static void fill(const State *state, Batch *batch, PyObject *iterator, bool raise, Filled *filled)
{
    memset(filled, 0, sizeof *filled);
    while (filled->count < kBatch) {
        PyObject *item = PyIter_Next(iterator);
        if (item == NULL) {
            filled->end = true;
            PyErr_Fetch(&filled->type, &filled->value, &filled->traceback);
            return;
        }
        Request *request = &batch->requests[filled->count];
        if (readAddress(state, item, request) < 0) {
            if (raise || !isRefusal()) {
                Py_DECREF(item);
                filled->end = true;
                filled->ofItem = true;
                PyErr_Fetch(&filled->type, &filled->value, &filled->traceback);
                return;
            }
            PyErr_Clear();
            request->kind = kRefused;
        }
        batch->items[filled->count++] = item;
    }
}

/* Appends the batch's answers in order; with errors="raise" the first text
 * that is no address raises instead. */
static int answer(State *state, Batch *batch, const Filled *filled, bool raise, Py_ssize_t base, PyObject *answers)
{
    for (Py_ssize_t i = 0; i < filled->count; ++i) {
        PyObject *location;
        if (batch->answered[i]) {
            location = sharedLocation(&state->answers, locationTypeOf(state, batch->ipv6Answers[i]), batch->units[i],
                                      &batch->answers[i]);
        } else if (!raise) {
            location = Py_None;
            Py_INCREF(location);
        } else {
            refuseText(batch->items[i]);
            nameItem(base + i);
            return -1;
        }
        if (location == NULL)
            return -1;
        const int status = PyList_Append(answers, location);
        Py_DECREF(location);
        if (status < 0)
            return -1;
    }
    return 0;
}

static PyObject *lookupMany(PyObject *module, PyObject *args, PyObject *kwargs)
{
    State *state = stateOf(module);
    static char *keywords[] = {"addresses", "errors", NULL};
    PyObject *addresses;
    PyObject *errors = NULL;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|$O:lookup_many", keywords, &addresses, &errors))
        return NULL;
    const bool raise =
        errors == NULL || (PyUnicode_Check(errors) && PyUnicode_CompareWithASCIIString(errors, "raise") == 0);
    if (!raise && !(PyUnicode_Check(errors) && PyUnicode_CompareWithASCIIString(errors, "none") == 0)) {
        PyErr_Format(PyExc_ValueError, "errors must be 'raise' or 'none', not %R", errors);
        return NULL;
    }
    if (ensureBound(state) < 0)
        return NULL;
    PyObject *iterator = PyObject_GetIter(addresses);
    if (iterator == NULL)
        return NULL;
    PyObject *answers = PyList_New(0);
    Batch *batch = takeBatch(state);
    if (answers == NULL || batch == NULL) {
        Py_DECREF(iterator);
        Py_XDECREF(answers);
        giveBackBatch(state, batch);
        return batch == NULL ? PyErr_NoMemory() : NULL;
    }
    Filled filled;
    int status = 0;
    for (Py_ssize_t base = 0; status == 0; base += filled.count) {
        fill(state, batch, iterator, raise, &filled);
        /* The engine keeps each lookup whole without a lock; the batch works
         * on the library bound when it started. */
        const Engine engine = state->bound;
        const CarriesIpv4 carriesIpv4 = state->carriesIpv4;
        if (filled.count > 0) {
            Py_BEGIN_ALLOW_THREADS;
            for (Py_ssize_t i = 0; i < filled.count; ++i) {
                batch->answered[i] =
                    run(&engine, carriesIpv4, &batch->requests[i], batch->units[i], &batch->ipv6Answers[i]);
                if (batch->answered[i]) {
                    readAnswer(batch->units[i], &batch->answers[i]);
                    hashAnswer(batch->units[i], &batch->answers[i]);
                }
            }
            Py_END_ALLOW_THREADS;
        }
        status = answer(state, batch, &filled, raise, base, answers);
        for (Py_ssize_t i = 0; i < filled.count; ++i)
            Py_DECREF(batch->items[i]);
        if (status == 0 && filled.type != NULL) {
            PyErr_Restore(filled.type, filled.value, filled.traceback);
            if (filled.ofItem)
                nameItem(base + filled.count);
            status = -1;
        } else {
            Py_XDECREF(filled.type);
            Py_XDECREF(filled.value);
            Py_XDECREF(filled.traceback);
        }
        if (filled.end)
            break;
    }
    Py_DECREF(iterator);
    giveBackBatch(state, batch);
    if (status < 0) {
        Py_DECREF(answers);
        return NULL;
    }
    return answers;
}

static PyObject *setup(PyObject *module, PyObject *args)
{
    State *state = stateOf(module);
    PyObject *location, *ipv6Location, *ipv4, *ipv6, *load, *carries;
    if (!PyArg_ParseTuple(args, "O!O!OOOO:setup", &PyType_Type, &location, &PyType_Type, &ipv6Location, &ipv4, &ipv6,
                          &load, &carries))
        return NULL;
    if (!PyType_IsSubtype((PyTypeObject *)location, &PyTuple_Type) ||
        !PyType_IsSubtype((PyTypeObject *)ipv6Location, &PyTuple_Type)) {
        PyErr_SetString(PyExc_TypeError, "the location types must be tuple types");
        return NULL;
    }
    CarriesIpv4 carriesIpv4 = NULL;
    if (carries != Py_None) {
        void *pointer = PyLong_AsVoidPtr(carries);
        if (pointer == NULL) {
            if (!PyErr_Occurred())
                PyErr_SetString(PyExc_ValueError, "a function address is null");
            return NULL;
        }
        memcpy(&carriesIpv4, &pointer, sizeof pointer);
    }
    /* Answers shared so far are of the type being replaced. */
    forgetAnswers(&state->answers);
    Py_INCREF(location);
    Py_INCREF(ipv6Location);
    Py_INCREF(ipv4);
    Py_INCREF(ipv6);
    Py_INCREF(load);
    Py_XSETREF(state->locationType, (PyTypeObject *)location);
    Py_XSETREF(state->ipv6LocationType, (PyTypeObject *)ipv6Location);
    state->carriesIpv4 = carriesIpv4;
    Py_XSETREF(state->ipv4Type, ipv4);
    Py_XSETREF(state->ipv6Type, ipv6);
    Py_XSETREF(state->loadDefault, load);
    Py_RETURN_NONE;
}

static PyObject *bindLibrary(PyObject *module, PyObject *args)
{
    PyObject *addresses[5];
    if (!PyArg_ParseTuple(args, "O!O!O!O!O!:bind", &PyLong_Type, &addresses[0], &PyLong_Type, &addresses[1],
                          &PyLong_Type, &addresses[2], &PyLong_Type, &addresses[3], &PyLong_Type, &addresses[4]))
        return NULL;
    void *pointers[5];
    for (int i = 0; i < 5; ++i) {
        pointers[i] = PyLong_AsVoidPtr(addresses[i]);
        if (pointers[i] == NULL) {
            if (!PyErr_Occurred())
                PyErr_SetString(PyExc_ValueError, "a function address is null");
            return NULL;
        }
    }
    /* Function pointers from object pointers: what dlsym gives, and what
     * POSIX lets a program convert. */
    Engine engine;
    memcpy(&engine.lookupText, &pointers[0], sizeof(void *));
    memcpy(&engine.lookupV4, &pointers[1], sizeof(void *));
    memcpy(&engine.lookupV6, &pointers[2], sizeof(void *));
    memcpy(&engine.isIpv4, &pointers[3], sizeof(void *));
    memcpy(&engine.isIpv6, &pointers[4], sizeof(void *));
    stateOf(module)->bound = engine;
    Py_RETURN_NONE;
}

static PyMethodDef methods[] = {
    {"lookup", lookup, METH_O, "lookup(address) -> Location: see tarnwell.lookup."},
    {"lookup_many", (PyCFunction)(void (*)(void))lookupMany, METH_VARARGS | METH_KEYWORDS,
     "lookup_many(addresses, *, errors='raise') -> list: see tarnwell.lookup_many."},
    {"setup", setup, METH_VARARGS,
     "setup(location_type, ipv6_location_type, ipv4_type, ipv6_type, load_default, carries_ipv4): the types "
     "this module answers in and reads, and the address of tarnwell._fields' test or None."},
    {"bind", bindLibrary, METH_VARARGS,
     "bind(text, v4, v6, is_ipv4, is_ipv6): the addresses of LookupAddressW, LookupAddressIntV4W, "
     "LookupAddressIntV6W, IsIpv4W and IsIpv6W in the library to call."},
    {NULL, NULL, 0, NULL},
};

static int execute(PyObject *module)
{
    State *state = stateOf(module);
    state->ipName = PyUnicode_InternFromString("_ip");
    state->sixtyFour = PyLong_FromLong(64);
    return state->ipName != NULL && state->sixtyFour != NULL ? 0 : -1;
}

static int traverse(PyObject *module, visitproc visit, void *arg)
{
    State *state = stateOf(module);
    Py_VISIT(state->locationType);
    Py_VISIT(state->ipv6LocationType);
    Py_VISIT(state->ipv4Type);
    Py_VISIT(state->ipv6Type);
    Py_VISIT(state->loadDefault);
    return visitAnswers(&state->answers, visit, arg);
}

static int clear(PyObject *module)
{
    State *state = stateOf(module);
    Py_CLEAR(state->locationType);
    Py_CLEAR(state->ipv6LocationType);
    Py_CLEAR(state->ipv4Type);
    Py_CLEAR(state->ipv6Type);
    Py_CLEAR(state->loadDefault);
    Py_CLEAR(state->ipName);
    Py_CLEAR(state->sixtyFour);
    forgetAnswers(&state->answers);
    return 0;
}

static void release(void *module)
{
    clear(module);
    PyMem_Free(stateOf(module)->spareBatch);
    stateOf(module)->spareBatch = NULL;
}

static PyModuleDef_Slot slots[] = {
    {Py_mod_exec, execute},
    {0, NULL},
};

static struct PyModuleDef moduleDef = {
    PyModuleDef_HEAD_INIT,
    .m_name = "tarnwell._direct",
    .m_doc = "Lookups that call the Tarnwell library straight from C.",
    .m_size = sizeof(State),
    .m_methods = methods,
    .m_slots = slots,
    .m_traverse = traverse,
    .m_clear = clear,
    .m_free = release,
};

PyMODINIT_FUNC PyInit__direct(void)
{
    return PyModuleDef_Init(&moduleDef);
}
