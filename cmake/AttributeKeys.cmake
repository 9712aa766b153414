# Writes the attribute keys header from the model description, so that each attribute name is
# spelled once, in resources/model/model.json, and code names it as attr::<name>. Run as
#   cmake -DMODEL=<repo>/resources/model/model.json -DOUTPUT=<header> -P AttributeKeys.cmake
# A key the code names and the model lacks no longer compiles.

file(READ "${MODEL}" model)
string(JSON entity_count LENGTH "${model}" entities)
set(names "")
math(EXPR last_entity "${entity_count} - 1")
foreach(e RANGE ${last_entity})
  string(JSON attribute_count LENGTH "${model}" entities ${e} attributes)
  if(attribute_count EQUAL 0)
    continue()
  endif()
  math(EXPR last_attribute "${attribute_count} - 1")
  foreach(a RANGE ${last_attribute})
    string(JSON name GET "${model}" entities ${e} attributes ${a} name)
    if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "${MODEL}: the attribute name \"${name}\" is no C++ name")
    endif()
    list(APPEND names "${name}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names CASE INSENSITIVE)

set(text "#pragma once\n\n// Written by cmake/AttributeKeys.cmake from resources/model/model.json: do not edit.\n\n")
string(APPEND text "#include <QString>\n\n// The attribute names of the model's entities, as record values, fetches and predicates name them.\n")
string(APPEND text "namespace attr {\n")
foreach(name IN LISTS names)
  string(APPEND text "inline const QString ${name} = QStringLiteral(\"${name}\");\n")
endforeach()
string(APPEND text "} // namespace attr\n")

# Rewritten only when it changes, so a model edit that keeps the names rebuilds nothing.
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
