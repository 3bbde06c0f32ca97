// The Python face of zelk: the module `_zelk` with its one function `run`.
// Arguments are bound and copied out while the interpreter lock is held;
// the lock is released for the whole run, and the outcome becomes an int or
// an exception once it is held again.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dispatch.hpp"
#include "term/outside_text.hpp"
#include "util/run_boundary.hpp"

namespace {

PyObject* run_from_python(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

PyMethodDef run_definition = {
    "run",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(run_from_python)),
    METH_FASTCALL | METH_KEYWORDS,
    "run(args)\n--\n\n",
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_zelk", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The module is made once per process and bound to the interpreter that made
// it; both are only touched with the interpreter lock held.
PyObject* the_module = nullptr;
PyInterpreterState* owning_interpreter = nullptr;

// Raised for internal failures; derives from BaseException so that a plain
// `except Exception` does not swallow a broken invariant.
PyObject* panic_exception = nullptr;

PyObject* panic_exception_type() {
    if (panic_exception == nullptr) {
        panic_exception = PyErr_NewExceptionWithDoc(
            "_zelk.PanicException", "An internal failure of zelk that ended the run.", PyExc_BaseException, nullptr);
    }
    return panic_exception;
}

// Text from the native side may hold bytes that are not UTF-8 (say, from a
// server); they must not turn the real error into a decoding error.
PyObject* text_to_python(const std::string& text) {
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

void raise_with_text(PyObject* type, const std::string& text) {
    PyObject* message = text_to_python(text);
    if (message == nullptr) return;
    PyErr_SetObject(type, message);
    Py_DECREF(message);
}

// Binds the one parameter `args` the way a Python function `run(args)` would.
PyObject* bind_args(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    if (nargs > 1) {
        PyErr_Format(PyExc_TypeError, "run() takes 1 positional argument but %zd were given", nargs);
        return nullptr;
    }
    PyObject* bound = nargs == 1 ? args[0] : nullptr;
    const Py_ssize_t nkw = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t i = 0; i < nkw; ++i) {
        PyObject* name = PyTuple_GET_ITEM(kwnames, i);
        const int is_args = PyUnicode_Check(name) ? PyUnicode_CompareWithASCIIString(name, "args") == 0 : 0;
        if (!is_args) {
            PyErr_Format(PyExc_TypeError, "run() got an unexpected keyword argument '%S'", name);
            return nullptr;
        }
        if (bound != nullptr) {
            PyErr_SetString(PyExc_TypeError, "run() got multiple values for argument 'args'");
            return nullptr;
        }
        bound = args[nargs + i];
    }
    if (bound == nullptr) {
        PyErr_SetString(PyExc_TypeError, "run() missing 1 required positional argument: 'args'");
        return nullptr;
    }
    return bound;
}

bool convert_args(PyObject* object, std::vector<std::string>& out) {
    if (PyUnicode_Check(object)) {
        PyErr_SetString(PyExc_TypeError, "argument 'args': a str is not taken as a list of strings");
        return false;
    }
    if (!PySequence_Check(object)) {
        PyErr_Format(PyExc_TypeError, "argument 'args': '%s' object is not a sequence of str",
                     Py_TYPE(object)->tp_name);
        return false;
    }
    Py_ssize_t length = PySequence_Size(object);
    if (length < 0) {
        PyErr_Clear();
        length = 0;
    }
    // The length is only a hint: a sequence may claim far more items than it
    // yields, and such a claim must not fail the call or end the process.
    try {
        out.reserve(static_cast<std::size_t>(length));
    } catch (const std::length_error&) {
    } catch (const std::bad_alloc&) {
    }
    PyObject* iterator = PyObject_GetIter(object);
    if (iterator == nullptr) return false;
    while (PyObject* item = PyIter_Next(iterator)) {
        if (!PyUnicode_Check(item)) {
            PyErr_Format(PyExc_TypeError, "argument 'args': expected str items, got '%s'", Py_TYPE(item)->tp_name);
            Py_DECREF(item);
            Py_DECREF(iterator);
            return false;
        }
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(item, &size);
        if (utf8 == nullptr) {
            Py_DECREF(item);
            Py_DECREF(iterator);
            return false;
        }
        out.emplace_back(utf8, static_cast<std::size_t>(size));
        Py_DECREF(item);
    }
    Py_DECREF(iterator);
    return !PyErr_Occurred();
}

zelk::util::RunOutcome run_cli(std::vector<std::string> args) noexcept {
    zelk::util::RunOutcome outcome;
    Py_BEGIN_ALLOW_THREADS outcome =
        zelk::util::run_guarded([&args] { return zelk::dispatch_command(std::move(args)); });
    Py_END_ALLOW_THREADS return outcome;
}

PyObject* outcome_to_python(const zelk::util::RunOutcome& outcome) {
    switch (outcome.kind) {
        case zelk::util::RunOutcome::Kind::Status:
            return PyLong_FromLong(outcome.status);
        // The message is printed by the caller and may carry what a server
        // or a remote program said: controls are shown, line breaks stay.
        case zelk::util::RunOutcome::Kind::Failure:
            raise_with_text(PyExc_RuntimeError, zelk::term::visible_lines(outcome.text));
            return nullptr;
        case zelk::util::RunOutcome::Kind::Panic:
            if (PyObject* type = panic_exception_type()) raise_with_text(type, zelk::term::visible_lines(outcome.text));
            return nullptr;
    }
    return nullptr;
}

PyObject* run_from_python(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* bound = bind_args(args, nargs, kwnames);
    if (bound == nullptr) return nullptr;
    // Copying the arguments in and the outcome out may run out of memory
    // with the lock held; the run in between never throws.
    try {
        std::vector<std::string> texts;
        if (!convert_args(bound, texts)) return nullptr;
        return outcome_to_python(run_cli(std::move(texts)));
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
}

int add_to_all(PyObject* module, const char* name) {
    PyObject* all = PyObject_GetAttrString(module, "__all__");
    if (all == nullptr) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
        PyErr_Clear();
        all = PyList_New(0);
        if (all == nullptr) return -1;
        if (PyModule_AddObjectRef(module, "__all__", all) < 0) {
            Py_DECREF(all);
            return -1;
        }
    }
    PyObject* text = PyUnicode_FromString(name);
    const int rc = text == nullptr ? -1 : PyList_Append(all, text);
    Py_XDECREF(text);
    Py_DECREF(all);
    return rc;
}

int init_python_module(PyObject* module) {
    PyObject* module_name = PyModule_GetNameObject(module);
    if (module_name == nullptr) return -1;
    PyObject* function = PyCFunction_NewEx(&run_definition, module, module_name);
    Py_DECREF(module_name);
    if (function == nullptr) return -1;
    if (add_to_all(module, "run") < 0 || PyModule_AddObjectRef(module, "run", function) < 0) {
        Py_DECREF(function);
        return -1;
    }
    Py_DECREF(function);
    return 0;
}

}  // namespace

PyMODINIT_FUNC PyInit__zelk() {
    PyInterpreterState* interpreter = PyInterpreterState_Get();
    if (owning_interpreter != nullptr && interpreter != owning_interpreter) {
        PyErr_SetString(PyExc_ImportError,
                        "_zelk can be loaded only once per process: it is already bound to another interpreter");
        return nullptr;
    }
    if (the_module != nullptr) return Py_NewRef(the_module);
    PyObject* module = PyModule_Create(&module_definition);
    if (module == nullptr) return nullptr;
    if (init_python_module(module) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    owning_interpreter = interpreter;
    the_module = Py_NewRef(module);
    return module;
}
