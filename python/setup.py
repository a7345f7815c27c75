"""The compiled module tarnwell._direct; everything else is in pyproject.toml.

The module links no Tarnwell library (tarnwell._native hands it the one it
loads), so it builds with nothing but Python's own headers. Where it cannot
be built, the package installs without it and calls the library through
ctypes alone.
"""
from setuptools import Extension, setup

setup(ext_modules=[Extension("tarnwell._direct", sources=["src/direct.c", "src/answers.c"],
                             depends=["src/answers.h", "src/interface.h"], optional=True)])
