# One register access through the ppdev back end (served by the ppdev stand-in, which the
# program preloads into itself), beside the simulated back end and a bare system call.
tarvik_add_bench(ppdev_register tarvik_platform ${CMAKE_DL_LIBS})
if(TARGET tarvik_ppdev_stand_in)
    add_dependencies(bench_ppdev_register tarvik_ppdev_stand_in)
    target_compile_definitions(bench_ppdev_register PRIVATE
        TARVIK_PPDEV_PRELOAD="$<TARGET_PROPERTY:tarvik_ppdev_stand_in,TARVIK_PRELOAD>")
endif()
