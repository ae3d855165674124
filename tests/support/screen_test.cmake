# vexaro_add_screen_test(name TARGET t SCREEN WxH DPI n FILTER pattern):
# runs the gtest target t again, with that gtest filter, on a display and
# prefix of its own with that screen size and dpi. Runs on the same screen
# take turns, since they share its prefix.
include_guard(GLOBAL)

function(vexaro_add_screen_test name)
  cmake_parse_arguments(T "" "TARGET;SCREEN;DPI;FILTER" "" ${ARGN})
  add_test(NAME ${name}
      COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_wine_screen.sh ${T_SCREEN} ${T_DPI}
      ${CMAKE_BINARY_DIR} $<TARGET_FILE:${T_TARGET}>.so
      --gtest_filter=${T_FILTER})
  set_tests_properties(${name} PROPERTIES
      RESOURCE_LOCK screen-${T_SCREEN}-${T_DPI} TIMEOUT 600)
endfunction()
