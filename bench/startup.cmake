tarvik_add_bench(startup tarvik_app)
