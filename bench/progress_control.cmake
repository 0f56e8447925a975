tarvik_add_bench(progress_control tarvik_controls Qt6::Widgets)
