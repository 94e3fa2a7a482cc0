import time
t0 = time.perf_counter()
def fib(n):
    return n if n < 2 else fib(n - 1) + fib(n - 2)
r = fib(27)
print("%.4f" % (time.perf_counter() - t0))
