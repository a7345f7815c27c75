"""The compiled modules tarnwell._direct and tarnwell._fields; everything
else is in pyproject.toml.

_direct links no Tarnwell library (tarnwell._native hands it the one it
loads), so it builds with nothing but Python's own headers. _fields is built
from the source tree's fields module (fields/, with the converter's country
names and the engine's public header), so it is built where this folder sits
in the Tarnwell sources, as for `pip install ./python`. Where either cannot be
built, the package installs without it: lookups then go through ctypes, and
the structured fields of a Location raise a RuntimeError that says so.
"""
from pathlib import Path

from setuptools import Extension, setup

_TOP = Path(__file__).resolve().parent.parent
_FIELDS_SOURCES = ["fields/answer_fields.cpp", "fields/answering_database.cpp", "fields/network_reading.cpp",
                   "fields/place_reading.cpp", "fields/place_tables.cpp", "converter/lists/country_names.cpp",
                   "converter/lists/country_names_table.cpp"]

extensions = [Extension("tarnwell._direct", sources=["src/direct.c", "src/answers.c"],
                        depends=["src/answers.h", "src/interface.h"], optional=True)]
if all((_TOP / source).is_file() for source in _FIELDS_SOURCES):
    # setuptools takes sources relative to this folder.
    extensions.append(Extension(
        "tarnwell._fields", sources=["src/fields.cpp"] + ["../" + source for source in _FIELDS_SOURCES],
        include_dirs=[str(_TOP / folder) for folder in ("fields", "converter/lists", "engine/include",
                                                        "engine/embedding")],
        language="c++", extra_compile_args=["-std=c++20"], optional=True))

setup(ext_modules=extensions)
