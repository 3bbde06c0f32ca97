#define PY_SSIZE_T_CLEAN
#include <Python.h>

static PyModuleDef zelk_module = {PyModuleDef_HEAD_INIT, "_zelk", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr};

PyMODINIT_FUNC PyInit__zelk() { return PyModule_Create(&zelk_module); }
