# Rewrites a .vtu as VTK's own writer writes a compressed one: appended raw
# binary data, zlib-compressed blocks. For bench/qdconvert_vs_pvbatch.sh.
#
# usage: pvpython vtu_zlib.py IN.vtu OUT.vtu
import sys

from vtkmodules.vtkIOXML import vtkXMLUnstructuredGridReader, vtkXMLUnstructuredGridWriter

reader = vtkXMLUnstructuredGridReader()
reader.SetFileName(sys.argv[1])
reader.Update()
writer = vtkXMLUnstructuredGridWriter()
writer.SetInputData(reader.GetOutput())
writer.SetFileName(sys.argv[2])
writer.SetDataModeToAppended()
writer.EncodeAppendedDataOff()
writer.SetCompressorTypeToZLib()
writer.SetHeaderTypeToUInt64()
sys.exit(0 if writer.Write() == 1 else 1)
