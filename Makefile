# Everything a fresh Debian 12 machine needs: `make run` starts Quenzo, `make test` runs every test.
.PHONY: run test build bench deps clean

deps:
	scripts/install-deps

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
	cmake --build build

run: build
	./build/src/app/quenzo

test: deps
	scripts/test

bench: deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENZO_BUILD_TESTS=OFF
	cmake --build build-release
	scripts/with-postgres scripts/run-benchmarks build-release/bench

clean:
	rm -rf build build-asan build-tsan build-release
