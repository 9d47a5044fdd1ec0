#pragma once
// Every text helper at once: UTF-8, white space, quoting.
#include <texto/citar.hpp>
#include <texto/espacio.hpp>
#include <texto/utf8.hpp>
