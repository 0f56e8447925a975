add_executable(bench_auto_run ${CMAKE_CURRENT_SOURCE_DIR}/auto_run.cpp)
target_link_libraries(bench_auto_run PRIVATE tarvik_app)
