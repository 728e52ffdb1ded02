# One static library per folder under src/; a layer links only the layers below it.
# Sources are globbed so that adding a file to a layer needs no edit here.
function(krv_layer name)
  cmake_parse_arguments(L "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs AND NOT L_EXTRA_SOURCES)
    # A layer that holds no code yet still takes part in the dependency line.
    add_library(krv_${name} INTERFACE)
    target_include_directories(krv_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(krv_${name} INTERFACE ${L_DEPS})
    return()
  endif()
  add_library(krv_${name} STATIC ${_srcs} ${L_EXTRA_SOURCES})
  target_include_directories(krv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(krv_${name} PUBLIC ${L_DEPS})
endfunction()

# One GoogleTest binary per folder under tests/, registered with CTest.
function(krv_test_binary name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    KRV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KRV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KRV_BIN=${PROJECT_BINARY_DIR}/bin" TIMEOUT 300)
endfunction()
