# Warnings every target of the project builds with, and QM_WERROR to make them errors.
option(QM_WERROR "Treat compiler warnings as errors (the test stages build with it)" OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # -Wshadow: a local or parameter hiding a member or an outer name, so that the code uses another
  # variable than it reads as. -Wsign-conversion: a signed index or count silently turned into a
  # huge unsigned one (and back), the usual way a row or byte index goes wrong.
  set(qm_warnings -Wall -Wextra -Wshadow -Wsign-conversion)
  if(QM_WERROR)
    list(APPEND qm_warnings -Werror)
  endif()
  # Code of others built here (GoogleTest for the cross builds) is marked QM_THIRD_PARTY and keeps
  # its own warnings: a newer release of it must not break our build.
  add_compile_options("$<$<NOT:$<BOOL:$<TARGET_PROPERTY:QM_THIRD_PARTY>>>:${qm_warnings}>")
elseif(QM_WERROR)
  message(WARNING "QM_WERROR is only implemented for GCC and Clang")
endif()
