# zuv_add_layer(NAME DIR [DEPS ...]): one static library from every .cpp of a folder.
function(zuv_add_layer name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zuv_add_tests(DIR [QT] [DEPS ...]): one GoogleTest program per test folder, <folder>_tests,
# from every *_test.cpp of the folder; the folder's support/*.cpp become the library
# <folder>_test_support, which other test programs may link too. With QT, for tests of the Qt
# layers: the program runs under zuv_qt_testmain (a QApplication on the offscreen platform
# when no display is present) and has moc run over it, so a test file may declare its own
# Q_OBJECT classes (then it ends with #include "<name>.moc"). CTest names each test
# <folder>_tests.<Suite>.<Test>; the tests are listed when CTest runs, not after each link.
function(zuv_add_tests dir)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  get_filename_component(layer ${dir} NAME)
  set(target ${layer}_tests)
  if(ARG_QT)
    set(main zuv_qt_testmain)
    set(discovery_timeout 120)
  else()
    set(main GTest::gtest_main)
    set(discovery_timeout 60)
  endif()
  add_executable(${target} ${tests})
  set_target_properties(${target} PROPERTIES AUTOMOC ${ARG_QT})
  if(support)
    set(support_library ${layer}_test_support)
    add_library(${support_library} STATIC ${support})
    set_target_properties(${support_library} PROPERTIES AUTOMOC ${ARG_QT})
    target_include_directories(${support_library} PUBLIC ${PROJECT_SOURCE_DIR} ${dir})
    target_link_libraries(${support_library} PUBLIC ${ARG_DEPS} zuv_testsupport)
    target_compile_definitions(${support_library} PRIVATE ZUV_TEST_DATA_DIR="${dir}/data")
    zuv_unoptimised_test_code(${support_library})
    target_link_libraries(${target} PRIVATE ${support_library})
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${dir})
  zuv_unoptimised_test_code(${target})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest ${main} zuv_testsupport)
  target_compile_definitions(${target} PRIVATE ZUV_TEST_DATA_DIR="${dir}/data")
  zuv_add_version_info(${target} DESCRIPTION "${target}" ORIGINAL_FILENAME "${target}")
  gtest_discover_tests(${target} TEST_PREFIX "${target}." DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${discovery_timeout} PROPERTIES TIMEOUT 300)
endfunction()

# zuv_unoptimised_test_code(TARGET): test code runs briefly, so it is compiled without
# optimisation: a fifth less compile time, a third with the sanitizers. The code under test
# keeps the build's optimisation.
function(zuv_unoptimised_test_code target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# zuv_add_version_info(TARGET DESCRIPTION text ORIGINAL_FILENAME text): embeds the version
# strings of the project into the target's binary, readable by platform::ReadVersionValue.
function(zuv_add_version_info target)
  cmake_parse_arguments(ARG "" "DESCRIPTION;ORIGINAL_FILENAME" "" ${ARGN})
  set(ZUV_VI_DESCRIPTION "${ARG_DESCRIPTION}")
  set(ZUV_VI_ORIGINAL_FILENAME "${ARG_ORIGINAL_FILENAME}")
  set(ZUV_VI_INTERNAL_NAME "${target}")
  set(ZUV_VI_VERSION "${PROJECT_VERSION}.0")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_info.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_info.cpp.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()

# zuv_browser_engine_beside(TARGET): the browser control loads its engine module only from
# the folder of the running program, so the build lays a copy of the module beside each
# program that shows pages (one copy a folder, made again whenever the module changes).
function(zuv_browser_engine_beside target)
  get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    get_target_property(folder ${target} BINARY_DIR)
  endif()
  string(MD5 key "${folder}")
  set(copier zuv_browser_engine_in_${key})
  if(NOT TARGET ${copier})
    set(copy ${folder}/zuv_browser_engine.so)
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zuv_browser_engine> ${copy}
      DEPENDS zuv_browser_engine
      COMMENT "Laying the browser engine module beside the programs of ${folder}"
      VERBATIM)
    add_custom_target(${copier} DEPENDS ${copy})
  endif()
  add_dependencies(${target} ${copier})
endfunction()
