/*
 * Locations from the texts a lookup left in a block of 2 * kTextCapacity
 * units: `country` from the first half, `local` from the second.
 *
 * Reading the texts needs no interpreter lock, so a batch reads each answer
 * beside its lookup; making the Location needs the lock.
 */
#ifndef TARNWELL_DIRECT_ANSWERS_H
#define TARNWELL_DIRECT_ANSWERS_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "interface.h"

typedef struct {
    size_t length;   /* units before the terminator */
    unsigned bits;   /* every unit or'ed: how wide a str the text needs */
    bool surrogates; /* a unit of a surrogate pair, or a lone one */
} TextShape;

typedef struct {
    TextShape country, local;
    uint64_t hash; /* of both texts, for sharedLocation */
} Answer;

void readAnswer(const Unit *units, Answer *answer);
/* After readAnswer. */
void hashAnswer(const Unit *units, Answer *answer);

/* A Location of `type` holding the texts: a new reference, or NULL with an
 * exception set. */
PyObject *newLocation(PyTypeObject *type, const Unit *units, const Answer *answer);

enum { kSharedBits = 10, kShared = 1 << kSharedBits };

/* Answers met lately, by hash: one per module, as each interpreter has its
 * own Location type and objects. */
typedef struct {
    uint64_t hash;
    PyObject *location; /* NULL: the entry is empty */
} SharedAnswer;

typedef struct {
    SharedAnswer entries[kShared];
} SharedAnswers;

/* Likewise, for a hashed answer, but an equal answer met before may come
 * back as the same object. */
PyObject *sharedLocation(SharedAnswers *shared, PyTypeObject *type, const Unit *units, const Answer *answer);

/* Drops every shared Location: called when the Location type changes and
 * when the module goes. */
void forgetAnswers(SharedAnswers *shared);

/* For the collector: visits every shared Location. */
int visitAnswers(SharedAnswers *shared, visitproc visit, void *arg);

#endif
