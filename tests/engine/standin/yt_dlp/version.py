__version__ = '1999.01.01.standin'
